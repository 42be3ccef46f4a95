#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/async/RecordingView.h"
#include "imaging/formats/tests/url/UrlTestServer.h"
#include "imaging/formats/url/QkUrlAddress.h"
#include "imaging/formats/url/QkUrlDownload.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Form.h"
#include "testing/Commands.h"
#include "testing/TestFolders.h"

namespace {

const std::string ServerScript = TEST_SOURCE_DIR "/helpers/image_server.py";

std::string Base64(const std::string& text) { return CommandOutput("printf %s '" + text + "' | base64 -w0"); }

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// A BMP made by ImageMagick, a text file and the server's root page (the
// BMP again), served from a fresh folder; requests are logged beside them.
class UrlLoader : public FormatsTest {
protected:
    void SetUp() override
    {
        FormatsTest::SetUp();
        for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy", "HTTPS_PROXY",
                                 "FTP_PROXY", "ALL_PROXY", "NO_PROXY"})
            unsetenv(name);
        root = folder.File("root");
        std::filesystem::create_directories(root);
        ASSERT_EQ(std::system(("convert -seed 3 -size 13x7 plasma: BMP3:" + root + "/img.bmp").c_str()), 0);
        std::filesystem::copy_file(root + "/img.bmp", root + "/index");
        std::ofstream(root + "/notes.txt") << "not an image at all";
        log = folder.File("requests.log");
        io = std::make_unique<TBrelvixIO>(nullptr);
        io->UrlStallTimeout = 1;
        io->OnFinishWork = [this](TObject*) { ++finishes; };
    }

    std::string FilePixels()
    {
        TBrelvixIO reference(nullptr);
        reference.LoadFromFile(root + "/img.bmp");
        return RgbBytes(*reference.Bitmap());
    }

    // A failed load leaves the image and the parameters as they were.
    void ExpectFailedLoad(const std::string& url)
    {
        io->Bitmap()->Allocate(3, 2, qk24RGB);
        io->Params().FileType = ioPNG;
        finishes = 0;
        io->LoadFromURL(url);
        EXPECT_TRUE(io->Aborting()) << url;
        EXPECT_EQ(finishes, 1) << url;
        EXPECT_FALSE(io->UrlLastError().empty()) << url;
        EXPECT_EQ(io->Bitmap()->GetWidth(), 3) << url;
        EXPECT_EQ(io->Params().FileType, ioPNG) << url;
    }

    void ExpectLoad(const std::string& url)
    {
        io->SetAborting(true); // a failure before does not stop this load
        io->LoadFromURL(url);
        ASSERT_FALSE(io->Aborting()) << url << ": " << io->UrlLastError();
        EXPECT_EQ(io->Params().FileType, ioBMP) << url;
        EXPECT_TRUE(RgbBytes(*io->Bitmap()) == FilePixels()) << url;
    }

    std::string Local(int port, const std::string& path, const std::string& scheme = "http")
    {
        return scheme + "://127.0.0.1:" + std::to_string(port) + path;
    }

    TestFolder folder;
    std::string root;
    std::string log;
    std::unique_ptr<TBrelvixIO> io;
    int finishes = 0;
};

TEST(UrlAddress, RefusesWhatIsNotAnImageAddress)
{
    for (const char* url :
         {"gopher://host/a.bmp", "file:///tmp/a.bmp", "http://host", "http://host?a=/b", "http://host:abc/a.bmp",
          "https://host:x443/a.bmp", "http://host:0/a.bmp", "http://host:65536/a.bmp", "http://user@/a.bmp"}) {
        TQkUrlAddress address;
        std::string error;
        EXPECT_FALSE(ParseImageUrl(url, address, error)) << url;
        EXPECT_FALSE(error.empty()) << url;
    }
}

TEST(UrlAddress, SplitsAuthorityAndDefaultsPortsByScheme)
{
    const struct {
        const char* Url;
        const char* Scheme;
        const char* Host;
        uint16_t Port;
        const char* User;
        const char* Password;
    } cases[] = {
        {"http://user@host:8080/a.bmp", "http", "host", 8080, "user", ""},
        {"HTTPS://Host/a.bmp#part", "https", "Host", 443, "", ""},
        {"ftp://anne:p%40ss@files.example/pics/a.bmp", "ftp", "files.example", 21, "anne", "p@ss"},
        {"http://host:65535/", "http", "host", 65535, "", ""},
        {"http://host/", "http", "host", 80, "", ""},
    };
    for (const auto& c : cases) {
        TQkUrlAddress address;
        std::string error;
        ASSERT_TRUE(ParseImageUrl(c.Url, address, error)) << c.Url << ": " << error;
        EXPECT_EQ(address.Scheme, c.Scheme) << c.Url;
        EXPECT_EQ(address.Host, c.Host) << c.Url;
        EXPECT_EQ(address.Port, c.Port) << c.Url;
        EXPECT_EQ(address.User, c.User) << c.Url;
        EXPECT_EQ(address.Password, c.Password) << c.Url;
    }
}

TEST_F(UrlLoader, ServerBehaviours)
{
    UrlTestServer server(ServerScript, {root, log});
    ASSERT_NE(server.Port(), 0);
    const int port = server.Port();
    for (const char* path : {"/img.bmp", "/plain/img.bmp", "/", "/redirect/img.bmp", "/img.bmp#fragment"})
        ExpectLoad(Local(port, path));
    for (const char* path : {"/missing.bmp", "/short/img.bmp", "/silent/img.bmp", "/notes.txt"})
        ExpectFailedLoad(Local(port, path));
    // Nothing listens on port 1.
    ExpectFailedLoad("http://127.0.0.1:1/img.bmp");
    ExpectFailedLoad("http://127.0.0.1");
}

TEST_F(UrlLoader, BodiesOverTheLimitFailWithAndWithoutLength)
{
    UrlTestServer server(ServerScript, {root, log});
    ASSERT_NE(server.Port(), 0);
    io->UrlMaxBytes = int64_t(std::filesystem::file_size(root + "/img.bmp")) - 1;
    for (const char* path : {"/img.bmp", "/plain/img.bmp"}) {
        ExpectFailedLoad(Local(server.Port(), path));
        EXPECT_NE(io->UrlLastError().find("limit"), std::string::npos) << io->UrlLastError();
    }
    io->UrlMaxBytes += 1;
    ExpectLoad(Local(server.Port(), "/plain/img.bmp"));
}

// Also after a redirect on the same server, but not to another one.
TEST_F(UrlLoader, AddressCredentialsGoToTheServer)
{
    UrlTestServer server(ServerScript, {root, log});
    ASSERT_NE(server.Port(), 0);
    const std::string otherLog = folder.File("other.log");
    UrlTestServer other(ServerScript, {root, otherLog});
    ASSERT_NE(other.Port(), 0);
    const std::string authority = "http://alice:se%3Acret@127.0.0.1:" + std::to_string(server.Port());
    const std::string credentials = "\nAuthorization: Basic " + Base64("alice:se:cret") + "\n";
    for (const char* path : {"/img.bmp", "/redirect/img.bmp"}) {
        std::filesystem::remove(log);
        ExpectLoad(authority + path);
        const std::string seen = FileText(log);
        // Each request line is followed by the credentials.
        EXPECT_EQ(seen.find("GET "), 0u) << seen;
        EXPECT_EQ(Occurrences(seen, "GET "), Occurrences(seen, credentials)) << seen;
    }
    EXPECT_EQ(Occurrences(FileText(log), "GET /img.bmp "), 1) << FileText(log);
    ExpectLoad(authority + "/goto/http/" + std::to_string(other.Port()) + "/img.bmp");
    EXPECT_EQ(FileText(otherLog).find("GET /img.bmp "), 0u) << FileText(otherLog);
    EXPECT_EQ(FileText(otherLog).find("Authorization"), std::string::npos) << FileText(otherLog);
}

TEST_F(UrlLoader, ProgressRisesToAHundredOnlyWithAnnouncedLength)
{
    UrlTestServer server(ServerScript, {root, log});
    ASSERT_NE(server.Port(), 0);
    for (const bool announced : {true, false}) {
        std::vector<int32_t> reported;
        TQkDownloadOptions options;
        options.Progress = [&](int32_t percent) { reported.push_back(percent); };
        TMemoryStream body;
        std::string error;
        ASSERT_TRUE(DownloadUrl(Local(server.Port(), announced ? "/img.bmp" : "/plain/img.bmp"), body, options, error))
            << error;
        EXPECT_EQ(body.Size(), int64_t(std::filesystem::file_size(root + "/img.bmp")));
        if (!announced) {
            EXPECT_TRUE(reported.empty());
            continue;
        }
        ASSERT_FALSE(reported.empty());
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_EQ(reported.back(), 100);
    }
}

TEST_F(UrlLoader, AbortingStopsTheTransfer)
{
    UrlTestServer server(ServerScript, {root, log});
    ASSERT_NE(server.Port(), 0);
    std::atomic<bool> aborting{true};
    TQkDownloadOptions options;
    options.Aborting = &aborting;
    TMemoryStream body;
    std::string error;
    EXPECT_FALSE(DownloadUrl(Local(server.Port(), "/silent/img.bmp"), body, options, error));
    EXPECT_FALSE(error.empty());
}

namespace {

// A self-signed certificate naming `name` (an "IP:" or "DNS:" entry).
void MakeCertificate(const std::string& certificate, const std::string& key, const std::string& name)
{
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=test -addext "
                                "subjectAltName=" +
        name + " -keyout " + key + " -out " + certificate + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

} // namespace

TEST_F(UrlLoader, CertificatesAreVerified)
{
    const std::string certificate = folder.File("cert.pem");
    const std::string key = folder.File("key.pem");
    MakeCertificate(certificate, key, "IP:127.0.0.1");
    const std::string other = folder.File("other.pem");
    const std::string otherKey = folder.File("other-key.pem");
    MakeCertificate(other, otherKey, "DNS:other.example");

    UrlTestServer server(ServerScript, {root, log, certificate, key});
    ASSERT_NE(server.Port(), 0);
    const std::string url = Local(server.Port(), "/img.bmp", "https");
    ExpectFailedLoad(url);
    io->UrlCaFile = certificate;
    ExpectLoad(url);
    ExpectLoad(Local(server.Port(), "/redirect/img.bmp", "https"));
    // A secure address never continues over plain http.
    ExpectFailedLoad(Local(server.Port(), "/to-http/img.bmp", "https"));

    UrlTestServer wrongName(ServerScript, {root, log, other, otherKey});
    ASSERT_NE(wrongName.Port(), 0);
    io->UrlCaFile = other;
    ExpectFailedLoad(Local(wrongName.Port(), "/img.bmp", "https"));
}

// Redirects between servers: http may lead to https, but a chain that
// reached https never goes on over http, however many hops later; no
// redirect leads to ftp, and the tenth is the last followed.
TEST_F(UrlLoader, RedirectChainsNeverLeaveHttpsForHttp)
{
    const std::string certificate = folder.File("cert.pem");
    const std::string key = folder.File("key.pem");
    MakeCertificate(certificate, key, "IP:127.0.0.1");
    UrlTestServer secure(ServerScript, {root, folder.File("secure.log"), certificate, key});
    ASSERT_NE(secure.Port(), 0);
    UrlTestServer plain(ServerScript, {root, log});
    ASSERT_NE(plain.Port(), 0);
    io->UrlCaFile = certificate;
    const std::string toSecure = "/goto/https/" + std::to_string(secure.Port());
    const std::string toPlain = "/goto/http/" + std::to_string(plain.Port());
    const struct {
        std::string Url;
        bool Loads;
        // Requests the plain server sees: none after the chain reached https.
        int PlainRequests;
    } cases[] = {
        {Local(plain.Port(), toSecure + "/img.bmp"), true, 1},
        {Local(secure.Port(), toSecure + "/img.bmp", "https"), true, 0},
        {Local(plain.Port(), toPlain + toSecure + "/img.bmp"), true, 2},
        {Local(plain.Port(), toSecure + toPlain + "/img.bmp"), false, 1},
        {Local(secure.Port(), toPlain + "/img.bmp", "https"), false, 0},
        {Local(plain.Port(), toSecure + toSecure + toPlain + "/img.bmp"), false, 1},
        {Local(plain.Port(), "/goto/ftp/" + std::to_string(plain.Port()) + "/img.bmp"), false, 1},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(log);
        if (c.Loads) {
            ExpectLoad(c.Url);
        } else {
            ExpectFailedLoad(c.Url);
            EXPECT_NE(io->UrlLastError().find("redirect"), std::string::npos) << c.Url << ": " << io->UrlLastError();
        }
        EXPECT_EQ(Occurrences(FileText(log), "GET "), c.PlainRequests) << c.Url << "\n" << FileText(log);
    }
    std::string tenHops;
    for (int i = 0; i < 10; ++i)
        tenHops += toPlain;
    ExpectLoad(Local(plain.Port(), tenHops + "/img.bmp"));
    ExpectFailedLoad(Local(plain.Port(), toPlain + tenHops + "/img.bmp"));
    EXPECT_NE(io->UrlLastError().find("redirects"), std::string::npos) << io->UrlLastError();
}

TEST_F(UrlLoader, ProxyCredentialsGoToTheProxyOnly)
{
    UrlTestServer proxy(ServerScript, {root, log});
    ASSERT_NE(proxy.Port(), 0);
    io->UrlProxy = Local(proxy.Port(), "");
    io->UrlProxyUser = "pat";
    io->UrlProxyPassword = "proxy-pw";
    // Nothing listens on port 9: the image can only come through the proxy.
    ExpectLoad("http://alice:secret@127.0.0.1:9/img.bmp");
    const std::string seen = FileText(log);
    EXPECT_NE(seen.find("GET http://127.0.0.1:9/img.bmp"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Proxy-Authorization: Basic " + Base64("pat:proxy-pw")), std::string::npos) << seen;
    EXPECT_NE(seen.find("\nAuthorization: Basic " + Base64("alice:secret")), std::string::npos) << seen;
}

// A host name in any script goes out in its ASCII form; the proxy, which
// stands for the name's server, sees that form.
TEST_F(UrlLoader, NonAsciiHostNamesAreSentInTheirAsciiForm)
{
    UrlTestServer proxy(ServerScript, {root, log});
    ASSERT_NE(proxy.Port(), 0);
    io->UrlProxy = Local(proxy.Port(), "");
    ExpectLoad("http://b\u00FCcher.example/img.bmp");
    ExpectLoad("http://\u4F8B\u3048.\u30C6\u30B9\u30C8/img.bmp");
    const std::string seen = FileText(log);
    EXPECT_NE(seen.find("GET http://xn--bcher-kva.example/img.bmp"), std::string::npos) << seen;
    EXPECT_NE(seen.find("GET http://xn--r8jz45g.xn--zckzah/img.bmp"), std::string::npos) << seen;
    // Numbers are still written the C way.
    char number[8];
    std::snprintf(number, sizeof number, "%.1f", 1.5);
    EXPECT_STREQ(number, "1.5");
}

TEST_F(UrlLoader, EnvironmentProxyAppliesWhenNoneIsSet)
{
    UrlTestServer proxy(ServerScript, {root, log});
    ASSERT_NE(proxy.Port(), 0);
    setenv("http_proxy", Local(proxy.Port(), "").c_str(), 1);
    ExpectLoad("http://127.0.0.1:9/img.bmp");
    EXPECT_NE(FileText(log).find("GET http://127.0.0.1:9/img.bmp"), std::string::npos) << FileText(log);

    std::filesystem::remove(log);
    setenv("no_proxy", "127.0.0.1", 1);
    ExpectLoad(Local(proxy.Port(), "/img.bmp"));
    EXPECT_EQ(FileText(log).rfind("GET /img.bmp ", 0), 0u) << FileText(log);
    unsetenv("http_proxy");
    unsetenv("no_proxy");
}

TEST_F(UrlLoader, FtpLoadsFromTheLoginFolder)
{
    UrlTestServer server(TEST_SOURCE_DIR "/helpers/ftp_server.py", {root, "anne", "ftp-pw"});
    ASSERT_NE(server.Port(), 0);
    const std::string authority = "127.0.0.1:" + std::to_string(server.Port());
    ExpectLoad("ftp://anne:ftp-pw@" + authority + "/img.bmp");
    ExpectFailedLoad("ftp://anne:wrong@" + authority + "/img.bmp");
    ExpectFailedLoad("ftp://anne:ftp-pw@" + authority + "/missing.bmp");
}

// Loads handed to a worker: the component is attached to a view in a form.
class UrlLoaderWorkers : public UrlLoader {
protected:
    void SetUp() override
    {
        InstallWindowSystem(backend);
        UrlLoader::SetUp();
        view->SetParent(form.get());
        io->SetAttachedBrelvix(view.get());
        io->SetAsynchronous(true);
    }
    void TearDown() override
    {
        io.reset();
        view.reset();
        form.reset();
        UrlLoader::TearDown();
        UninstallWindowSystem();
    }

    THeadlessBackend backend;
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    std::unique_ptr<TRecordingView> view = std::make_unique<TRecordingView>();
};

TEST_F(UrlLoaderWorkers, ALoadReturnsAtOnceAndFillsTheView)
{
    UrlTestServer server(ServerScript, {root, log});
    ASSERT_NE(server.Port(), 0);
    io->SetAborting(true);
    io->LoadFromURL(Local(server.Port(), "/img.bmp"));
    io->WaitWorkerThreads(false);
    ASSERT_FALSE(io->Aborting()) << io->UrlLastError();
    EXPECT_TRUE(RgbBytes(view->image) == FilePixels());
    EXPECT_EQ(finishes, 0); // the view's own event tells
    DeliverPostedMessages();
    ASSERT_FALSE(view->messages.empty());
    EXPECT_EQ(view->messages.back().Msg, QKM_IOFINISHWORK);
}

TEST_F(UrlLoaderWorkers, AnAbortingWaitEndsAStalledTransfer)
{
    io->UrlStallTimeout = 600;
    UrlTestServer server(ServerScript, {root, log});
    ASSERT_NE(server.Port(), 0);
    io->LoadFromURL(Local(server.Port(), "/silent/img.bmp"));
    // The transfer has begun once the server logged the request.
    for (int i = 0; i < 500 && FileText(log).find("/silent/") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = std::chrono::steady_clock::now();
    io->WaitWorkerThreads(true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(view->image.GetWidth(), 2);
}

// Nobody wants a download whose component or view goes: it ends at once,
// whether the server trickles the image or sends nothing at all, and the
// view keeps its picture.
TEST_F(UrlLoaderWorkers, DestroyingTheComponentOrItsViewEndsItsDownload)
{
    UrlTestServer server(ServerScript, {root, log});
    ASSERT_NE(server.Port(), 0);
    for (const std::string path : {"/silent/img.bmp", "/trickle/img.bmp"}) {
        for (const bool viewGoes : {false, true}) {
            SCOPED_TRACE(path + (viewGoes ? ", view destroyed" : ", component destroyed"));
            std::filesystem::remove(log);
            view = std::make_unique<TRecordingView>();
            view->SetParent(form.get());
            io = std::make_unique<TBrelvixIO>(nullptr);
            io->UrlStallTimeout = 600;
            io->SetAttachedBrelvix(view.get());
            io->SetAsynchronous(true);
            io->LoadFromURL(Local(server.Port(), path));
            // The transfer has begun once the server logged the request.
            for (int i = 0; i < 500 && FileText(log).find(path) == std::string::npos; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto start = std::chrono::steady_clock::now();
            if (viewGoes) {
                view.reset();
                EXPECT_TRUE(io->Aborting());
            } else {
                io.reset();
                EXPECT_EQ(view->image.GetWidth(), 2);
            }
            // Only a guard against a hang: the transfers would take a minute.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        }
    }
}
