#pragma once

// A loopback stand-in for Google's OAuth token endpoint and the FCM v1 send endpoint, plus a
// test RSA key, shared by the FCM tests.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace qmc::server::testing {

namespace fcm_stand_in_detail {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace json = boost::json;

// Maps base64url to standard base64, pads it to a multiple of four and decodes with
// EVP_DecodeBlock. That call counts padding as zero bytes, so the '=' count is subtracted.
// Example: "AQ" becomes "AQ==", decodes to 3 bytes, and 3 - 2 leaves 1.
inline std::string base64UrlDecode(std::string_view text)
{
    std::string b64(text);
    for (char &c : b64)
        c = c == '-' ? '+' : (c == '_' ? '/' : c);
    while (b64.size() % 4)
        b64 += '=';
    std::string out(b64.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
        reinterpret_cast<const unsigned char *>(b64.data()), static_cast<int>(b64.size()));
    out.resize(n - std::count(b64.end() - 2, b64.end(), '='));
    return out;
}

// Finds the first "key=" in a form-encoded body, takes the text up to the next '&' or the end, and
// percent-decodes it. '+' is kept as is, and a missing key gives an empty string. Example: in
// "grant_type=urn%3Aietf&assertion=x", grant_type yields "urn:ietf".
inline std::string formValue(const std::string &body, const std::string &key)
{
    const auto start = body.find(key + "=");
    if (start == std::string::npos)
        return {};
    const auto end = body.find('&', start);
    std::string raw = body.substr(
        start + key.size() + 1, end == std::string::npos ? std::string::npos : end - start - key.size() - 1);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
            out.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(raw[i]);
        }
    }
    return out;
}

// Plays Google's OAuth token endpoint and the FCM v1 send endpoint on a loopback port. It checks
// the assertion's RS256 signature with the public half of the test key.
class FcmStandIn
{
public:
    // Port 0 lets the OS choose a free port, which baseUrl reads back. m_io is declared before
    // m_acceptor, so it exists when the acceptor is built. The key is only stored, not freed, so
    // its owner must outlive this object.
    explicit FcmStandIn(EVP_PKEY *publicKey)
        : m_key(publicKey), m_acceptor(m_io, {asio::ip::make_address("127.0.0.1"), 0})
    {
        // A client that hangs up mid-reply must fail the write, not kill the test process.
        ::signal(SIGPIPE, SIG_IGN);
        m_thread = std::thread([this] { serve(); });
    }
    ~FcmStandIn()
    {
        m_stop = true;
        // A kept-alive client connection would hold the serving thread in a read: end it.
        if (const int fd = m_activeFd.exchange(-1); fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        // Connecting unblocks the accept in serve, which then sees m_stop and returns. Without it,
        // join would wait forever.
        asio::ip::tcp::socket poke(m_io);
        boost::system::error_code ec;
        poke.connect(m_acceptor.local_endpoint(), ec);
        m_thread.join();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()); }

    // Counts every /token request, rejected ones too, and numbers the issued token. Example: after
    // one good request the token is ya29.token1, and a second, rejected request makes that token
    // stale.
    std::atomic<int> tokenRequests {0};
    // While nonzero, the next send carrying the right token gets a 401 and resets this to zero.
    std::atomic<int> revokeNextAccessToken {0};
    std::mutex mutex;
    std::vector<json::object> delivered;
    // Claims segment of the latest assertion, stored even when its signature fails.
    std::string lastAssertionClaims;

private:
    // Serves one connection at a time. Requests are read over one buffer, so pipelined bytes carry
    // over. A connection ends on a read or write error, or when the client did not ask for
    // keep-alive.
    void serve()
    {
        while (!m_stop) {
            asio::ip::tcp::socket socket(m_io);
            boost::system::error_code ec;
            m_acceptor.accept(socket, ec);
            if (ec || m_stop)
                return;
            m_activeFd = socket.native_handle();
            beast::flat_buffer buffer;
            while (true) {
                http::request<http::string_body> request;
                http::read(socket, buffer, request, ec);
                if (ec)
                    break;
                auto response = handle(request);
                response.keep_alive(request.keep_alive());
                response.prepare_payload();
                http::write(socket, response, ec);
                if (ec || !request.keep_alive())
                    break;
            }
            m_activeFd = -1;
        }
    }

    // An assertion needs at least two dots. The signature covers the bytes before the last dot,
    // passed by length without a copy.
    bool verify(const std::string &assertion)
    {
        const auto lastDot = assertion.rfind('.');
        const auto firstDot = assertion.find('.');
        if (lastDot == std::string::npos || firstDot == lastDot)
            return false;
        const std::string signature = base64UrlDecode(assertion.substr(lastDot + 1));
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, m_key) == 1
            && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.data()), signature.size(),
                   reinterpret_cast<const unsigned char *>(assertion.data()), lastDot)
                == 1;
        EVP_MD_CTX_free(ctx);
        std::lock_guard lock(mutex);
        lastAssertionClaims = base64UrlDecode(assertion.substr(firstDot + 1, lastDot - firstDot - 1));
        return ok;
    }

    http::response<http::string_body> handle(const http::request<http::string_body> &request)
    {
        http::response<http::string_body> response {http::status::ok, 11};
        response.set(http::field::content_type, "application/json");
        if (request.target() == "/token") {
            ++tokenRequests;
            // A missing field reads as empty, which fails both checks, so it also gets 400
            // invalid_grant.
            if (formValue(request.body(), "grant_type") != "urn:ietf:params:oauth:grant-type:jwt-bearer"
                || !verify(formValue(request.body(), "assertion"))) {
                response.result(http::status::bad_request);
                response.body() = R"({"error":"invalid_grant"})";
                return response;
            }
            response.body() = R"({"access_token":"ya29.token)" + std::to_string(tokenRequests.load())
                + R"(","expires_in":3599,"token_type":"Bearer"})";
            return response;
        }
        if (request.target() != "/v1/projects/quillmoor-demo/messages:send") {
            response.result(http::status::not_found);
            return response;
        }
        const std::string expected = "Bearer ya29.token" + std::to_string(tokenRequests.load());
        // Because || short-circuits, revokeNextAccessToken is used up only by a request whose
        // token matched.
        if (request[http::field::authorization] != expected || revokeNextAccessToken.exchange(0)) {
            response.result(http::status::unauthorized);
            response.body() = R"({"error":{"code":401,"status":"UNAUTHENTICATED"}})";
            return response;
        }
        auto message = json::parse(request.body()).as_object().at("message").as_object();
        const std::string token(message.at("token").as_string());
        // Token prefixes choose the reply: "gone" gives a 404 UNREGISTERED and "broken" gives a
        // 500. Every other token is recorded as delivered.
        if (token.starts_with("gone")) {
            response.result(http::status::not_found);
            response.body() = R"({"error":{"code":404,"message":"Requested entity was not found.","status":"NOT_FOUND",
                "details":[{"@type":"type.googleapis.com/google.firebase.fcm.v1.FcmError","errorCode":"UNREGISTERED"}]}})";
            return response;
        }
        if (token.starts_with("broken")) {
            response.result(http::status::internal_server_error);
            response.body() = R"({"error":{"code":500,"status":"INTERNAL"}})";
            return response;
        }
        std::lock_guard lock(mutex);
        delivered.push_back(message);
        response.body() = R"({"name":"projects/quillmoor-demo/messages/1"})";
        return response;
    }

    EVP_PKEY *m_key;
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_activeFd {-1};
};

// A 2048-bit RSA key for signing assertions, with its PKCS#8 PEM form.
struct TestKey
{
    // Each instance generates a fresh key. The PEM is copied out of the memory BIO before the BIO
    // is freed.
    TestKey() : key(EVP_RSA_gen(2048))
    {
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        char *data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        pem.assign(data, length);
        BIO_free(bio);
    }
    ~TestKey() { EVP_PKEY_free(key); }
    // Copies are deleted because the destructor frees key, and a copy would free it twice.
    TestKey(const TestKey &) = delete;
    TestKey &operator=(const TestKey &) = delete;

    EVP_PKEY *key = nullptr;
    std::string pem;
};

// The service-account key file for the stand-in's project "quillmoor-demo".
inline std::string serviceAccountJson(const std::string &pem)
{
    const json::object file {{"type", "service_account"}, {"project_id", "quillmoor-demo"}, {"private_key_id", "key-1"},
        {"private_key", pem}, {"client_email", "push@quillmoor-demo.iam.gserviceaccount.com"},
        {"token_uri", "https://oauth2.googleapis.com/token"}};
    return json::serialize(file);
}

} // namespace fcm_stand_in_detail

using fcm_stand_in_detail::FcmStandIn;
using fcm_stand_in_detail::serviceAccountJson;
using fcm_stand_in_detail::TestKey;

} // namespace qmc::server::testing
