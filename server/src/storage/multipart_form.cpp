/*
 * Splits a multipart/form-data request body into parts whose bodies stay views into the original
 * buffer. parse takes the boundary from Content-Type through boundaryOf and skips any preamble. It
 * then walks from delimiter to delimiter: each part's header block ends at the first blank line
 * and is read by parseHeaders, and its body runs up to the next CRLF plus delimiter. filePart and
 * field then search the collected parts in order.
 */
#include "storage/multipart_form.h"

#include <algorithm>
#include <cctype>

namespace qmc::server {
namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    // Passing each byte as unsigned char keeps std::tolower defined for bytes above 0x7f.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Finds `key=value` or `key="value"` among the ';'-separated parameters of a header value.
std::optional<std::string> headerParam(std::string_view value, std::string_view key)
{
    std::size_t pos = 0;
    // Each pass first moves past the next ';', so the leading media type or disposition type is
    // never read as a parameter; once no ';' remains, the search ends.
    while (pos < value.size()) {
        std::size_t semi = value.find(';', pos);
        if (semi == std::string_view::npos)
            return std::nullopt;
        pos = semi + 1;
        std::string_view rest = trim(value.substr(pos));
        const std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos)
            continue;
        // Names compare case-insensitively against key, which every caller here passes in lower
        // case.
        if (lower(trim(rest.substr(0, eq))) != key)
            continue;
        std::string_view raw = trim(rest.substr(eq + 1));
        if (!raw.empty() && raw.front() == '"') {
            std::string out;
            // Inside quotes a backslash takes the next character literally, so "a\"b" yields a"b;
            // the first unescaped quote ends the value and anything after it is ignored.
            for (std::size_t i = 1; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 1 < raw.size()) {
                    out.push_back(raw[++i]);
                } else if (raw[i] == '"') {
                    return out;
                } else {
                    out.push_back(raw[i]);
                }
            }
            return std::nullopt; // unterminated quote
        }
        // An unquoted value runs to the next ';', or to the end of the header when there is none.
        return std::string(raw.substr(0, raw.find(';')));
    }
    return std::nullopt;
}

bool fail(std::string *error, const char *text)
{
    if (error)
        *error = text;
    return false;
}

bool parseHeaders(std::string_view block, MultipartForm::Part &part, std::string *error)
{
    bool sawDisposition = false;
    while (!block.empty()) {
        const std::size_t end = block.find("\r\n");
        const std::string_view line = block.substr(0, end);
        // The last line may lack a trailing CRLF; the rest of the block is then taken as one line
        // and the loop ends.
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return fail(error, "Malformed multipart part header");
        const std::string name = lower(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        // Only the disposition type before the first ';' is compared. Other headers are skipped,
        // and a repeated header overwrites the earlier one.
        if (name == "content-disposition") {
            if (lower(value.substr(0, value.find(';'))) != "form-data")
                return fail(error, "Multipart part is not form-data");
            // Some clients leave out an empty field name; a file part needs none.
            part.filename = headerParam(value, "filename");
            auto fieldName = headerParam(value, "name");
            if (!fieldName && !part.filename)
                return fail(error, "Multipart part has no name");
            part.name = fieldName.value_or("");
            sawDisposition = true;
        } else if (name == "content-type") {
            part.contentType = std::string(value);
        }
    }
    // fail always returns false, so this yields true only when a Content-Disposition header was
    // seen.
    return sawDisposition || fail(error, "Multipart part has no Content-Disposition");
}

} // namespace

std::optional<std::string> MultipartForm::boundaryOf(std::string_view contentType)
{
    if (lower(trim(contentType.substr(0, contentType.find(';')))) != "multipart/form-data")
        return std::nullopt;
    auto boundary = headerParam(contentType, "boundary");
    // An empty boundary or one over 200 bytes is refused.
    if (!boundary || boundary->empty() || boundary->size() > 200)
        return std::nullopt;
    return boundary;
}

std::optional<MultipartForm> MultipartForm::parse(
    std::string_view contentType, std::string_view body, std::string *error)
{
    const auto boundary = boundaryOf(contentType);
    if (!boundary) {
        fail(error, "Missing multipart boundary");
        return std::nullopt;
    }
    // delimiter is matched only at the very start of the body. separator, with its leading CRLF,
    // marks every later boundary, so the CRLF before a delimiter counts as part of the boundary
    // and not as part of the preceding part's bytes.
    const std::string delimiter = "--" + *boundary;
    const std::string separator = "\r\n" + delimiter;

    // A preamble before the first delimiter is allowed and ignored.
    std::size_t pos = body.starts_with(delimiter) ? 0 : body.find(separator);
    if (pos == std::string_view::npos) {
        fail(error, "Multipart body has no opening boundary");
        return std::nullopt;
    }
    // pos now points just past the boundary text; e.g. with boundary "b" and a body starting
    // "--b\r\n", pos becomes 3.
    pos += pos == 0 && body.starts_with(delimiter) ? delimiter.size() : separator.size();

    MultipartForm form;
    while (true) {
        const std::string_view after = body.substr(pos);
        // Two dashes right after a delimiter close the body, and whatever follows is not examined.
        if (after.starts_with("--"))
            return form; // closing delimiter; an epilogue may follow
        if (!after.starts_with("\r\n")) {
            fail(error, "Malformed multipart boundary line");
            return std::nullopt;
        }
        const std::size_t headersStart = pos + 2;
        const std::size_t headersEnd = body.find("\r\n\r\n", headersStart);
        const std::size_t next = body.find(separator, headersStart);
        if (next == std::string_view::npos) {
            fail(error, "Multipart body is truncated");
            return std::nullopt;
        }
        Part part;
        // When headersEnd + 4 > next, the blank line lies past the next boundary, so it belongs to
        // a later part and this part's headers are incomplete.
        if (headersEnd == std::string_view::npos || headersEnd + 4 > next) {
            // A part may have no headers at all only when it is blank-line separated; require them.
            fail(error, "Multipart part has no header section");
            return std::nullopt;
        }
        if (!parseHeaders(body.substr(headersStart, headersEnd - headersStart), part, error))
            return std::nullopt;
        // The body spans from after the blank line up to, but not including, the CRLF that begins
        // the next separator.
        part.body = body.substr(headersEnd + 4, next - headersEnd - 4);
        form.m_parts.push_back(std::move(part));
        pos = next + separator.size();
    }
}

const MultipartForm::Part *MultipartForm::filePart() const
{
    for (const Part &part : m_parts) {
        if (part.filename)
            return &part;
    }
    for (const Part &part : m_parts) {
        if (!part.contentType.empty())
            return &part;
    }
    return nullptr;
}

const MultipartForm::Part *MultipartForm::field(std::string_view name) const
{
    for (const Part &part : m_parts) {
        // Parts with a filename are skipped, so a file part never answers a field lookup even when
        // it carries the same name.
        if (!part.filename && part.name == name)
            return &part;
    }
    return nullptr;
}

} // namespace qmc::server
