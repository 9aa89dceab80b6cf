#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmc::server {

// A multipart/form-data body split into its parts. Part bodies are views into the request body,
// which must outlive the form.
class MultipartForm
{
public:
    struct Part
    {
        std::string name;
        std::optional<std::string> filename;
        std::string contentType;
        std::string_view body;
    };

    // boundary is taken from the request's Content-Type; the error text is meant for the client.
    static std::optional<MultipartForm> parse(
        std::string_view contentType, std::string_view body, std::string *error = nullptr);
    static std::optional<std::string> boundaryOf(std::string_view contentType);

    const std::vector<Part> &parts() const { return m_parts; }
    // The uploaded file: the first part with a filename, else the first part with its own content type.
    const Part *filePart() const;
    const Part *field(std::string_view name) const;

private:
    MultipartForm() = default;

    std::vector<Part> m_parts;
};

} // namespace qmc::server
