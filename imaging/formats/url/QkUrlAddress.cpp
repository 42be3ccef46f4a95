/*
 * Checks an image address and parses it into a TQkUrlAddress for download. The scheme must be
 * http, https or ftp, and a "/" must follow the host; only then does libcurl's URL parser see the
 * text. The port is the explicit one when it lies in 1 to 65535, otherwise the scheme's default.
 * The fragment is dropped, and the decoded host, user and password are stored together with the
 * libcurl handle, which moves into the address. On failure `error` gets the reason, and
 * `address.Scheme` may already be set.
 */
#include "imaging/formats/url/QkUrlAddress.h"

#include <charconv>

#include "platform/core/Strings.h"

namespace {

// The scheme in lower case, or empty when it is not one of ours.
std::string KnownScheme(const std::string& url)
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos)
        return {};
    const std::string scheme = LowerCase(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || scheme == "ftp" ? scheme : std::string();
}

// libcurl accepts "http://host" and "http://host?q"; image addresses need a path.
bool PathFollowsAuthority(const std::string& url)
{
    const size_t start = url.find("://") + 3;
    const size_t end = url.find_first_of("/?#", start);
    return end != std::string::npos && url[end] == '/';
}

std::string UrlPart(CURLU* handle, CURLUPart part)
{
    char* text = nullptr;
    // A missing part and a failure both give empty. CURLU_URLDECODE returns percent-encoded user
    // and password decoded, and the text libcurl allocated must go back through curl_free.
    if (curl_url_get(handle, part, &text, CURLU_URLDECODE) != CURLUE_OK || text == nullptr)
        return {};
    std::string result(text);
    curl_free(text);
    return result;
}

uint16_t DefaultPort(const std::string& scheme)
{
    if (scheme == "https")
        return 443;
    return scheme == "ftp" ? 21 : 80;
}

// Zero when the text is present but not a port.
int32_t ExplicitPort(const std::string& text)
{
    int32_t port = 0;
    // Trailing text, a sign or a value out of range all give 0: "80x", "-5" and "65536" each fail.
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (status != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return 0;
    return port;
}

} // namespace

bool ParseImageUrl(const std::string& url, TQkUrlAddress& address, std::string& error)
{
    address.Scheme = KnownScheme(url);
    if (address.Scheme.empty()) {
        error = "Unsupported address scheme (http, https or ftp expected)";
        return false;
    }
    // This check runs on the raw text because libcurl's parser accepts an address with no path.
    if (!PathFollowsAuthority(url)) {
        error = "The address has no \"/\" after the host";
        return false;
    }
    TQkUrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        error = "Malformed address";
        return false;
    }
    const std::string portText = UrlPart(handle.get(), CURLUPART_PORT);
    // DefaultPort never returns 0, so 0 here can only mean an explicit port that did not parse.
    const int32_t port = portText.empty() ? DefaultPort(address.Scheme) : ExplicitPort(portText);
    if (port == 0) {
        error = "The address's port is not a number from 1 to 65535";
        return false;
    }
    curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0);
    address.Host = UrlPart(handle.get(), CURLUPART_HOST);
    address.Port = static_cast<uint16_t>(port);
    address.User = UrlPart(handle.get(), CURLUPART_USER);
    address.Password = UrlPart(handle.get(), CURLUPART_PASSWORD);
    // The handle, with its fragment cleared, is what DownloadUrl later passes to libcurl as
    // CURLOPT_CURLU.
    address.Handle = std::move(handle);
    return true;
}
