#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qmc::server {

// Decoded query string: "+" is a space, every key and value percent-decoded, repeated keys and
// their order kept (filters may name a column twice).
class QueryParams
{
public:
    static QueryParams parse(std::string_view query);

    std::optional<std::string> get(std::string_view key) const;
    const std::vector<std::pair<std::string, std::string>> &items() const { return m_items; }

private:
    std::vector<std::pair<std::string, std::string>> m_items;
};

std::string percentDecode(std::string_view text, bool plusIsSpace);

} // namespace qmc::server
