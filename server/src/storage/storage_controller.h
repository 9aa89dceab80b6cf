#pragma once

#include "http/http_types.h"
#include "http/request_context.h"
#include "storage/object_store.h"

#include <cstdint>
#include <string>

namespace qmc::server {

class ServerContext;
struct Caller;

// /storage/v1: uploads and removals by administrators, public reads by anyone.
class StorageController
{
public:
    static constexpr const char *kBuckets[] = {"exam_assets", "banners", "study_materials"};

    StorageController(ServerContext &context, std::uint64_t maxObjectBytes);

    HttpResponse upload(const RequestContext &request, bool replace);
    HttpResponse download(const RequestContext &request);
    HttpResponse removeMany(const RequestContext &request);
    HttpResponse removeOne(const RequestContext &request);
    HttpResponse listBuckets(const RequestContext &request);
    HttpResponse getBucket(const RequestContext &request);

    ObjectStore &store() { return m_store; }
    std::uint64_t maxObjectBytes() const { return m_maxObjectBytes; }

private:
    Caller requireAdministrator(const RequestContext &request) const;
    std::string bucketOf(const RequestContext &request) const;
    static boost::json::object bucketJson(const std::string &name);

    ServerContext &m_context;
    ObjectStore m_store;
    std::uint64_t m_maxObjectBytes = 0;
};

} // namespace qmc::server
