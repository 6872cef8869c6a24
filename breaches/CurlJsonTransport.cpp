/*
 * Posts a map of strings as JSON through a fresh libcurl handle for each call and turns the
 * outcome into a reply or one of the transport failures. The state of a running call lives on the
 * stack of send, in a Transfer that libcurl hands back to the write and progress callbacks while
 * curl_easy_perform runs. The callbacks can only stop a transfer through their return values, so
 * send afterwards reads the flag and the result code to tell why it ended. Calls share nothing but
 * the options, which send only reads, and the process-wide set-up of libcurl.
 */
#include "breaches/CurlJsonTransport.hpp"

#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace sorvane {
namespace {

struct Transfer {
    std::string body;
    std::size_t limit = 0;
    bool tooLarge = false;
    const CancelTest* isCancelled = nullptr;
};

// The size is tested before the append, so the body never grows past the limit: with a limit of 10
// and 8 bytes held, 2 more are taken and 3 set the flag.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->limit) {
        transfer->tooLarge = true;
        return 0; // ends the transfer
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// A result other than zero makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
// send reports as refused. An empty test means the call cannot be cancelled.
int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<Transfer*>(context);
    return *transfer->isCancelled && (*transfer->isCancelled)() ? 1 : 0;
}

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlJsonTransport::CurlJsonTransport() : CurlJsonTransport(Options{}) {}

CurlJsonTransport::CurlJsonTransport(Options options) : options_(options) { initialiseOnce(); }

std::expected<TransportReply, TransportFailure>
CurlJsonTransport::send(const std::string& url, const std::map<std::string, std::string>& body,
                        const CancelTest& isCancelled) const {
    if (isCancelled && isCancelled()) return std::unexpected(TransportFailure::refused);
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::unexpected(TransportFailure::unreachable);
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(curl_slist_append(nullptr, "Content-Type: application/json"), "Accept: application/json"),
        curl_slist_free_all);
    // libcurl copies neither the post data nor the header list, so both must stay alive until
    // curl_easy_perform has returned.
    const std::string payload = nlohmann::json(body).dump();
    Transfer transfer{.body = {}, .limit = options_.maxReplyBytes, .tooLarge = false, .isCancelled = &isCancelled};
    const char* protocols = options_.httpsOnly ? "https" : "http,https";

    CURL* handle = curl.get();
    // The chain stops at the first option libcurl rejects, and then nothing is sent, so no request
    // goes out without its protocol limit or certificate checks. The size option stops an answer
    // that announces too great a length; collect catches one that announces none. Progress calls
    // are off by default and must be switched on for cancelling to work.
    bool configured = curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_TIMEOUT, options_.timeoutSeconds) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, payload.c_str()) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                                       static_cast<curl_off_t>(payload.size())) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                                       static_cast<curl_off_t>(options_.maxReplyBytes)) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress) == CURLE_OK &&
                      curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
    if (!configured) return std::unexpected(TransportFailure::refused);

    const CURLcode code = curl_easy_perform(handle);
    // Tested before the general failure, because the stop in collect reaches here as a write error
    // and would otherwise pass for an unreachable service.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return std::unexpected(TransportFailure::tooLarge);
    if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_URL_MALFORMAT)
        return std::unexpected(TransportFailure::refused);
    if (code != CURLE_OK) return std::unexpected(TransportFailure::unreachable);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return TransportReply{.status = static_cast<int>(status), .body = std::move(transfer.body)};
}

} // namespace sorvane
