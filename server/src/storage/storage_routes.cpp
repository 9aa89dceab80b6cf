#include "storage/storage_routes.h"

#include "core/server_context.h"
#include "http/router.h"
#include "storage/storage_controller.h"

#include <memory>

namespace qmc::server {

void registerStorageRoutes(Router &router, ServerContext &context)
{
    const std::uint64_t maxBytes = static_cast<std::uint64_t>(context.config().maxUploadMb) * 1024 * 1024;
    auto controller = std::make_shared<StorageController>(context, maxBytes);
    // Room for the multipart framing, so that an object just over the limit still gets the storage
    // service's own "413" reply rather than the connection-level one.
    const std::size_t uploadLimit = maxBytes + 1024 * 1024;

    router.add(http::verb::get, "/storage/v1/bucket",
        [controller](const RequestContext &r) { return controller->listBuckets(r); });
    router.add(http::verb::get, "/storage/v1/bucket/{bucket}",
        [controller](const RequestContext &r) { return controller->getBucket(r); });
    for (const auto verb : {http::verb::get, http::verb::head}) {
        router.add(verb, "/storage/v1/object/public/{bucket}/{path*}",
            [controller](const RequestContext &r) { return controller->download(r); });
    }
    router.add(
        http::verb::post, "/storage/v1/object/{bucket}/{path*}",
        [controller](const RequestContext &r) { return controller->upload(r, false); }, uploadLimit);
    router.add(
        http::verb::put, "/storage/v1/object/{bucket}/{path*}",
        [controller](const RequestContext &r) { return controller->upload(r, true); }, uploadLimit);
    router.add(http::verb::delete_, "/storage/v1/object/{bucket}",
        [controller](const RequestContext &r) { return controller->removeMany(r); });
    router.add(http::verb::delete_, "/storage/v1/object/{bucket}/{path*}",
        [controller](const RequestContext &r) { return controller->removeOne(r); });
}

} // namespace qmc::server
