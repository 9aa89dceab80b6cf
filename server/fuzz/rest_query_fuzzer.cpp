#include "http/api_error.h"
#include "http/query_params.h"
#include "rest/rest_query.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Any query string either parses or fails with ApiError; nothing else may escape or crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    try {
        qmc::server::parseRestQuery(qmc::server::QueryParams::parse(text));
    } catch (const qmc::server::ApiError &) { }
    return 0;
}
