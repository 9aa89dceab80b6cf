#pragma once

#include <cstdint>
#include <string_view>

namespace qmc::server {

// One byte range of a Range request header, resolved against the size of the object.
class ByteRange
{
public:
    enum class Kind {
        Whole, // no header, a malformed one, or several ranges: serve the whole object
        Partial, // serve [first, last] with 206
        Unsatisfiable, // 416 with "bytes */size"
    };

    static ByteRange parse(std::string_view header, std::uint64_t size);

    Kind kind() const { return m_kind; }
    std::uint64_t first() const { return m_first; }
    std::uint64_t last() const { return m_last; }
    std::uint64_t length() const { return m_last - m_first + 1; }

private:
    Kind m_kind = Kind::Whole;
    std::uint64_t m_first = 0;
    std::uint64_t m_last = 0;
};

} // namespace qmc::server
