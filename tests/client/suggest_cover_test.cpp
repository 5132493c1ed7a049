// The cover of a film from the local film data through the suggestion service: reading the
// service's answer, the picture's address rules, and whole fetches against a service on
// loopback that answers well or badly (a cover, or none with its reason, never a stray file).

#include "client/suggest_cover.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client/IMDBImport.h"
#include "dataset/database_build.h"
#include "dataset/film_database.h"
#include "loopback/loopback_server.h"
#include "tests/dataset/dataset_files.h"
#include "tests/support/all_lines.h"
#include "tests/support/local_films.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_dir.h"

namespace korvid {
namespace {

using loopback::HttpRequest;
using loopback::HttpResponse;
using ::testing::HasSubstr;

// ---- The service's answer ----

struct AnswerCase {
    const char* name;
    std::string body;
    std::string address;  // the picture address found, or empty
    const char* failure;  // part of the reason when there is none
};

class SuggestionAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(SuggestionAnswerTest, TakesThePictureOfTheFilmsOwnEntry) {
    const AnswerCase& c = GetParam();
    std::string failure;
    EXPECT_EQ(CoverAddressFromSuggestion(c.body, "tt0133093", &failure), c.address);
    if (c.address.empty()) {
        EXPECT_THAT(failure, HasSubstr(c.failure));
    }
}

constexpr const char* Picture = "https://m.media-amazon.com/images/M/MV5B@._V1_.jpg";

INSTANTIATE_TEST_SUITE_P(
    Answers, SuggestionAnswerTest,
    ::testing::Values(
        AnswerCase{"ObjectForm",
                   R"({"d":[{"i":{"height":3156,"imageUrl":")" + std::string(Picture) +
                       R"(","width":2100},"id":"tt0133093","l":"The Matrix","y":1999}],"v":1})",
                   Picture, ""},
        AnswerCase{"OldArrayForm",
                   R"({"d":[{"i":[")" + std::string(Picture) + R"(",2100,3156],"id":"tt0133093"}]})",
                   Picture, ""},
        AnswerCase{"OwnEntryAfterAnother",
                   R"({"d":[{"i":{"imageUrl":"https://m.media-amazon.com/o.jpg"},"id":"tt0234215"},)"
                   R"({"i":{"imageUrl":")" + std::string(Picture) + R"("},"id":"tt0133093"}]})",
                   Picture, ""},
        AnswerCase{"OnlyAnotherId",
                   R"({"d":[{"i":{"imageUrl":"https://m.media-amazon.com/o.jpg"},"id":"tt0234215"}]})",
                   "", "does not know"},
        AnswerCase{"NoPicture", R"({"d":[{"id":"tt0133093","l":"The Matrix"}]})", "",
                   "no picture"},
        AnswerCase{"PictureWithoutAddress", R"({"d":[{"id":"tt0133093","i":{"width":3}}]})", "",
                   "no picture"},
        AnswerCase{"PictureOfNumbers", R"({"d":[{"id":"tt0133093","i":[1,2,3]}]})", "",
                   "no picture"},
        AnswerCase{"PictureAsText", R"({"d":[{"id":"tt0133093","i":"x.jpg"}]})", "",
                   "no picture"},
        AnswerCase{"IdAsNumber", R"({"d":[{"id":133093,"i":{"imageUrl":"x"}}]})", "",
                   "does not know"},
        AnswerCase{"EntriesNotObjects", R"({"d":[1,"tt0133093",null,[]]})", "", "does not know"},
        AnswerCase{"EmptyEntries", R"({"d":[],"q":"tt0133093","v":1})", "", "does not know"},
        AnswerCase{"NoEntries", R"({"q":"tt0133093","v":1})", "", "does not know"},
        AnswerCase{"EntriesAsObject", R"({"d":{"id":"tt0133093"}})", "", "does not know"},
        AnswerCase{"Array", R"([{"id":"tt0133093"}])", "", "not JSON"},
        AnswerCase{"Html", "<html><body>Sorry</body></html>", "", "not JSON"},
        AnswerCase{"Empty", "", "", "not JSON"},
        AnswerCase{"CutShort", R"({"d":[{"id":"tt0133093","i":{"imageUrl":")", "", "not JSON"},
        AnswerCase{"DeeplyNested", std::string(100000, '[') + std::string(100000, ']'), "",
                   "not JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The picture's address ----

TEST(CoverAddressTest, SizedFormAndTheImageHostOnly) {
    struct Case {
        const char* address;
        const char* base;
        bool allowed;
        const char* sized;  // at height 468
    };
    const Case cases[] = {
        {"https://m.media-amazon.com/images/M/A@._V1_.jpg", DefaultSuggestBase, true,
         "https://m.media-amazon.com/images/M/A@._V1_UY468_.jpg"},
        {"HTTPS://M.Media-Amazon.com/images/M/A@._V1_UX300_CR0,0,300,450_AL_.jpg",
         DefaultSuggestBase, true, "HTTPS://M.Media-Amazon.com/images/M/A@._V1_UY468_.jpg"},
        // A plain http picture under the https service is refused.
        {"http://m.media-amazon.com/images/M/A@._V1_.jpg", DefaultSuggestBase, false, nullptr},
        {"https://m.media-amazon.com:443/A.jpg", DefaultSuggestBase, true, nullptr},
        {"https://m.media-amazon.com:8443/A.jpg", DefaultSuggestBase, false, nullptr},
        // The host ends where the transfer ends it, not at "#" or a backslash: these name others.
        {"https://m.media-amazon.com#@other.example/x.jpg", DefaultSuggestBase, false, nullptr},
        {"https://m.media-amazon.com\\@other.example/x.jpg", DefaultSuggestBase, false, nullptr},
        // User names and passwords, even empty ones, are never sent.
        {"https://user:secret@m.media-amazon.com/A.jpg", DefaultSuggestBase, false, nullptr},
        {"https://@m.media-amazon.com/A.jpg", DefaultSuggestBase, false, nullptr},
        // A "#" after the host is part of the address's path, on the image host.
        {"https://m.media-amazon.com/A#@other.example/x.jpg", DefaultSuggestBase, true, nullptr},
        {"https://m.media-amazon.com/images/M/A.png", DefaultSuggestBase, true,
         "https://m.media-amazon.com/images/M/A.png"},
        {"https://ia.media-imdb.com/images/M/A@._V1_.jpg", DefaultSuggestBase, false, nullptr},
        {"https://m.media-amazon.com/images/M/A@._V1_.jpg", "https://v3.sg.media-imdb.com/", true,
         nullptr},
        {"https://m.media-amazon.com.evil.example/A.jpg", DefaultSuggestBase, false, nullptr},
        {"https://m.media-amazon.com@evil.example/A.jpg", DefaultSuggestBase, false, nullptr},
        {"ftp://m.media-amazon.com/A.jpg", DefaultSuggestBase, false, nullptr},
        {"file:///etc/passwd", DefaultSuggestBase, false, nullptr},
        {"//m.media-amazon.com/A.jpg", DefaultSuggestBase, false, nullptr},
        {"http://127.0.0.1:8642/images/M/tt9@._V1_.jpg", "http://127.0.0.1:8642/", true,
         "http://127.0.0.1:8642/images/M/tt9@._V1_UY468_.jpg"},
        {"http://127.0.0.1:8643/images/M/tt9@._V1_.jpg", "http://127.0.0.1:8642", false, nullptr},
        {"https://m.media-amazon.com/images/M/A@._V1_.jpg", "http://127.0.0.1:8642", false,
         nullptr},
        {"http://127.0.0.1:8642/x.jpg", "HTTP://127.0.0.1:8642/", true, nullptr},
        {"https://127.0.0.1:8642/x.jpg", "http://127.0.0.1:8642", false, nullptr},
        {"http://127.0.0.1:80/x.jpg", "http://127.0.0.1", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsAllowedCoverAddress(c.address, c.base), c.allowed);
        if (c.sized != nullptr) {
            EXPECT_EQ(SizedCoverAddress(c.address, 468), c.sized);
        }
    }
    EXPECT_EQ(SuggestAddress("http://127.0.0.1:9/", "tt9000010"),
              "http://127.0.0.1:9/suggestion/x/tt9000010.json");
}

// The transfer is handed the address as the check read it, encoded for the request.
TEST(CoverAddressTest, TheAddressFetchedIsTheOneChecked) {
    EXPECT_EQ(AllowedCoverAddress("https://M.Media-Amazon.com:0443/images/A B@._V1_.jpg",
                                  DefaultSuggestBase),
              "https://M.Media-Amazon.com:443/images/A%20B@._V1_.jpg");
    EXPECT_EQ(AllowedCoverAddress("https://m.media-amazon.com/A#frag.jpg", DefaultSuggestBase),
              "https://m.media-amazon.com/A%23frag.jpg");
    EXPECT_EQ(
        AllowedCoverAddress("http://m.media-amazon.com#@other.example/x.jpg", DefaultSuggestBase),
        std::nullopt);
}

// ---- Whole fetches from a service on loopback ----

// A small whole JPEG picture: a cover of the sample site.
const std::string JpegBytes =
    test_support::ReadFileBytes(KORVID_SOURCE_DIR "/sample-site/pages/covers/tt9000001.jpg");

// A service and image host in one: the answer for the id is the case's, the pictures are
// served at /img/ (the sized form only when asked for).
struct FetchCase {
    const char* name;
    // The answer's body with "@BASE@" for the server's address; status and form below.
    std::string answer;
    int status = 200;
    bool sized_served = true;
    bool plain_served = true;
    std::string picture = JpegBytes;
    bool picture_redirects = false;
    const char* failure = nullptr;  // nullptr: a cover arrives
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

std::string OwnEntry(const std::string& picture_address) {
    return R"({"d":[{"i":{"imageUrl":")" + picture_address +
           R"(","width":1,"height":2},"id":"tt9100001","l":"Lantern Road"}]})";
}

class SuggestedCoverFetchTest : public ::testing::TestWithParam<FetchCase> {};

TEST_P(SuggestedCoverFetchTest, ACoverOrNoneWithItsReason) {
    const FetchCase& c = GetParam();
    std::unique_ptr<loopback::LoopbackServer> server;
    server = std::make_unique<loopback::LoopbackServer>([&](const HttpRequest& request) {
        const std::string base = server->BaseUrl();
        if (request.target == "/suggestion/x/tt9100001.json") {
            if (c.status == 202) {
                return HttpResponse::WithStatus(202, "Accepted", "");
            }
            if (c.status == 0) {
                HttpResponse closed;
                closed.close_without_answer = true;
                return closed;
            }
            HttpResponse answer = HttpResponse::WithStatus(c.status, "Answer",
                                                           Replace(c.answer, "@BASE@", base));
            answer.headers.emplace_back("Content-Type", "application/json");
            return answer;
        }
        if (request.target == "/img/A@._V1_UY468_.jpg" && c.sized_served) {
            return c.picture_redirects ? HttpResponse::Redirect(base + "/img/other.jpg")
                                       : HttpResponse::Ok(c.picture, "image/jpeg");
        }
        if (request.target == "/img/A@._V1_.jpg" && c.plain_served) {
            return c.picture_redirects ? HttpResponse::Redirect(base + "/img/other.jpg")
                                       : HttpResponse::Ok(c.picture, "image/jpeg");
        }
        if (request.target == "/img/other.jpg") {
            return HttpResponse::Ok(JpegBytes, "image/jpeg");
        }
        return HttpResponse::WithStatus(404, "Not Found", "");
    });
    test_support::TempDir folder;
    const SuggestedCover cover = FetchSuggestedCover({.film_id = "tt9100001",
                                                      .title = "Lantern Road ",
                                                      .app_dir = folder.Dir(),
                                                      .box_height = 234,
                                                      .base = server->BaseUrl() + "/",
                                                      .http = {}});
    const std::string path = folder.Dir() + "Lantern Road .jpg";
    if (c.failure == nullptr) {
        EXPECT_EQ(cover.file, path);
        EXPECT_EQ(cover.failure, "");
        std::ifstream file(path, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        EXPECT_EQ(bytes.str(), c.picture);
    } else {
        EXPECT_EQ(cover.file, "");
        EXPECT_THAT(cover.failure, HasSubstr(c.failure));
    }
    // Nothing else is left in the folder: no part, no picture that failed its checks.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        EXPECT_EQ(entry.path().string(), path);
    }
    // No request ever went beyond the service and its pictures.
    for (const HttpRequest& request : server->Requests()) {
        EXPECT_THAT(request.target, ::testing::AnyOf(::testing::StartsWith("/suggestion/x/"),
                                                     ::testing::StartsWith("/img/A@")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fetches, SuggestedCoverFetchTest,
    ::testing::Values(
        FetchCase{.name = "SizedCover", .answer = OwnEntry("@BASE@/img/A@._V1_.jpg")},
        FetchCase{.name = "PlainCoverWhenTheSizedOneFails",
                  .answer = OwnEntry("@BASE@/img/A@._V1_.jpg"),
                  .sized_served = false},
        FetchCase{.name = "ServiceAnswers404", .answer = "", .status = 404,
                  .failure = "the service answered 404"},
        FetchCase{.name = "ServiceAnswers403", .answer = "", .status = 403,
                  .failure = "the service answered 403"},
        FetchCase{.name = "BrowserCheck", .answer = "", .status = 202,
                  .failure = "browser check"},
        FetchCase{.name = "ServiceClosesTheConnection", .answer = "", .status = 0,
                  .failure = "the service closed the connection without an answer"},
        FetchCase{.name = "Html", .answer = "<html><body>Oops</body></html>",
                  .failure = "not JSON"},
        FetchCase{.name = "EntryForAnotherId",
                  .answer = R"({"d":[{"i":{"imageUrl":"@BASE@/img/A@._V1_.jpg"},"id":"tt9100002"}]})",
                  .failure = "does not know"},
        FetchCase{.name = "CoverOnAnotherHost",
                  .answer = OwnEntry("http://127.0.0.2:9/img/A@._V1_.jpg"),
                  .failure = "not on the image host"},
        FetchCase{.name = "CoverWithAnotherScheme",
                  .answer = OwnEntry("ftp://127.0.0.1/img/A@._V1_.jpg"),
                  .failure = "not on the image host"},
        FetchCase{.name = "CoverNotJpeg",
                  .answer = OwnEntry("@BASE@/img/A@._V1_.jpg"),
                  .picture = "\x89PNG\r\n\x1a\n not a jpeg",
                  .failure = "not a JPEG picture"},
        FetchCase{.name = "CoverRedirected",
                  .answer = OwnEntry("@BASE@/img/A@._V1_.jpg"),
                  .picture_redirects = true,
                  .failure = "answered 302"},
        FetchCase{.name = "NoCoverServed",
                  .answer = OwnEntry("@BASE@/img/A@._V1_.jpg"),
                  .sized_served = false,
                  .plain_served = false,
                  .failure = "404"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SuggestedCoverFetchTest, ClosedServiceIsNoCover) {
    test_support::TempDir folder;
    const SuggestedCover cover = FetchSuggestedCover(
        {.film_id = "tt9100001",
         .title = "Lantern Road ",
         .app_dir = folder.Dir(),
         .box_height = 234,
         .base = "http://127.0.0.1:" + std::to_string(loopback::LoopbackServer::UnusedPort()),
         .http = {}});
    EXPECT_EQ(cover.file, "");
    EXPECT_THAT(cover.failure, HasSubstr("refused"));
}

// A FIFO at the cover's name is never written through; an earlier cover stays when the new
// one fails its checks.
TEST(SuggestedCoverFetchTest, KeepsTheCoverNamesRules) {
    std::string picture = JpegBytes;
    std::unique_ptr<loopback::LoopbackServer> server;
    server = std::make_unique<loopback::LoopbackServer>([&](const HttpRequest& request) {
        if (request.target == "/suggestion/x/tt9100001.json") {
            return HttpResponse::Ok(OwnEntry(server->BaseUrl() + "/img/A@._V1_.jpg"));
        }
        return HttpResponse::Ok(picture, "image/jpeg");
    });
    test_support::TempDir folder;
    const std::string path = folder.Dir() + "Lantern Road .jpg";
    const auto fetch = [&] {
        return FetchSuggestedCover({.film_id = "tt9100001",
                                    .title = "Lantern Road ",
                                    .app_dir = folder.Dir(),
                                    .box_height = 234,
                                    .base = server->BaseUrl(),
                                    .http = {}});
    };
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_THAT(fetch().failure, HasSubstr("Cannot create file"));
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ::unlink(path.c_str());

    { std::ofstream(path) << "earlier cover"; }
    picture = "GIF89a not a jpeg";
    EXPECT_THAT(fetch().failure, HasSubstr("not a JPEG picture"));
    std::ifstream file(path);
    std::string kept;
    std::getline(file, kept);
    EXPECT_EQ(kept, "earlier cover");
}

// ---- Hostile answers: other hosts, slow services, pictures that are not whole ----

// A fetch into a folder that already holds an earlier cover of the title.
class EarlierCoverTest : public ::testing::Test {
  protected:
    EarlierCoverTest() { test_support::WriteFileBytes(path_, earlier_); }

    // With a deadline of a second: a slow part of the fetch passes it.
    SuggestedCover Fetch(const std::string& base) {
        return FetchSuggestedCover({.film_id = "tt9100001",
                                    .title = "Lantern Road ",
                                    .app_dir = folder_.Dir(),
                                    .box_height = 234,
                                    .base = base,
                                    .http = {},
                                    .deadline = std::chrono::seconds(1)});
    }

    // The earlier cover is there byte for byte, and nothing else is in the folder.
    void ExpectEarlierCoverAlone() {
        EXPECT_EQ(test_support::ReadFileBytes(path_), earlier_);
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            EXPECT_EQ(entry.path().string(), path_);
        }
    }

    test_support::TempDir folder_;
    const std::string path_ = folder_.Dir() + "Lantern Road .jpg";
    const std::string earlier_ =
        test_support::ReadFileBytes(KORVID_SOURCE_DIR "/sample-site/pages/covers/tt9000002.jpg");
};

// Service and image host on one loopback server: the entry names the picture at `address`
// ("@BASE@" the server's address, "@BASE_HOST@" its host), which is served as `picture`;
// the part made slow is sent two bytes every 100 ms.
struct CoverServer {
    enum Slow { None, Entry, Picture };
    CoverServer(std::string address, std::string picture, Slow slow = None)
        : address_(std::move(address)),
          picture_(std::move(picture)),
          server([this, slow](const HttpRequest& request) {
              const bool entry = request.target == "/suggestion/x/tt9100001.json";
              HttpResponse response =
                  entry ? HttpResponse::Ok(OwnEntry(
                              Replace(Replace(address_, "@BASE@", server.BaseUrl()), "@BASE_HOST@",
                                      server.HostPort())))
                        : HttpResponse::Ok(picture_, "image/jpeg");
              if (slow == (entry ? Entry : Picture)) {
                  response.piece_size = 2;
                  response.piece_delay = std::chrono::milliseconds(100);
              }
              return response;
          }) {}

    std::string address_;
    std::string picture_;
    loopback::LoopbackServer server;
};

// Nothing replaces the earlier cover: an address that reads as the image host up to a "#" or
// a backslash but as another host (127.0.0.2) to the transfer, or that holds a user name; the
// one deadline of the fetch passed by a slow service or image host; a damaged picture.
TEST_F(EarlierCoverTest, NothingReplacesTheEarlierCover) {
    loopback::LoopbackServer other(
        [](const HttpRequest&) { return HttpResponse::Ok(JpegBytes, "image/jpeg"); }, 0,
        "127.0.0.2");
    const std::string picture = "@BASE@/img/A@._V1_.jpg";
    struct Case {
        std::string address;
        std::string bytes;
        CoverServer::Slow slow;
        const char* failure;
    };
    const Case cases[] = {
        {"@BASE@#@" + other.HostPort() + "/img/A@._V1_.jpg", JpegBytes, CoverServer::None,
         "not on the image host"},
        // In the JSON a backslash is written twice.
        {"@BASE@\\\\@" + other.HostPort() + "/img/A@._V1_.jpg", JpegBytes, CoverServer::None,
         "not on the image host"},
        {"HTTP://user:secret@@BASE_HOST@/img/A@._V1_.jpg", JpegBytes, CoverServer::None,
         "not on the image host"},
        {picture, JpegBytes, CoverServer::Entry, "took longer than 1 s"},
        {picture, JpegBytes, CoverServer::Picture, "took longer than 1 s"},
        {picture, std::string("\xFF\xD8\xFF", 3) + std::string(100, '\0'), CoverServer::None,
         "the cover is a damaged JPEG picture"},
        {picture, JpegBytes.substr(0, JpegBytes.size() - 2), CoverServer::None,
         "the cover is a JPEG picture cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + " " + c.failure);
        CoverServer service(c.address, c.bytes, c.slow);
        const SuggestedCover cover = Fetch(service.server.BaseUrl());
        EXPECT_EQ(cover.file, "");
        EXPECT_THAT(cover.failure, HasSubstr(c.failure));
        EXPECT_EQ(cover.timed_out, c.slow != CoverServer::None);
        for (const HttpRequest& request : service.server.Requests()) {
            EXPECT_EQ(request.Header("Authorization"), "");
        }
        ExpectEarlierCoverAlone();
    }
    EXPECT_TRUE(other.Requests().empty());
}

// The id of a process that has ended and been reaped.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A cover download removes the parts that ended processes left behind, and only those.
TEST_F(EarlierCoverTest, RemovesThePartsOfEndedProcesses) {
    CoverServer server("@BASE@/img/A@._V1_.jpg", JpegBytes);
    const std::string ended = ".korvid-cover-" + std::to_string(EndedProcess()) + "-3.part";
    const std::vector<std::string> kept = {
        ".korvid-cover-" + std::to_string(::getpid()) + "-900.part",  // this process's own
        ".korvid-cover-1-0.part",                                     // a running process's
        ".korvid-cover-x-0.part",                                     // no part's name
    };
    test_support::WriteFileBytes(folder_.File(ended), "left behind");
    for (const std::string& name : kept) {
        test_support::WriteFileBytes(folder_.File(name), "kept");
    }
    EXPECT_EQ(Fetch(server.server.BaseUrl()).failure, "");
    EXPECT_FALSE(test_support::FileExists(folder_.File(ended)));
    for (const std::string& name : kept) {
        EXPECT_EQ(test_support::ReadFileBytes(folder_.File(name)), "kept") << name;
    }
}

// ---- The importer: a local film's cover in the documents ----

TEST(LocalFilmCoverTest, TheDocumentsNameTheCoverOnceItArrives) {
    test_support::TempDir data;
    const std::string db = data.File("films.sqlite");
    dataset::BuildDatabase(test_support::WriteDataset(data.Path(), test_support::LocalFilmRows),
                           db);
    loopback::LoopbackServer server([&](const HttpRequest& request) {
        if (request.target == "/suggestion/x/tt9100003.json") {
            return HttpResponse::Ok(R"({"d":[{"i":{"imageUrl":")" + server.BaseUrl() +
                                    R"(/img/A@._V1_.jpg"},"id":"tt9100003"}]})");
        }
        return HttpResponse::Ok(JpegBytes, "image/jpeg");
    });
    const test_support::ScopedEnv suggest("KORVID_SUGGEST_URL", server.BaseUrl());
    test_support::ScriptedPrompts prompts;
    TIMDBImport importer(prompts);
    test_support::TempDir work;
    importer.AppDir = work.Dir();
    importer.Host = "films.example";
    importer.SetClock([] { return std::time_t{1773489600}; });
    importer.UseFilmDatabase(std::make_shared<const dataset::FilmDatabase>(db));
    importer.Title = "Lantern Road Home";
    ASSERT_TRUE(importer.SearchTitle());
    ASSERT_EQ(importer.LocalFilmId(), "tt9100003");
    const std::vector<std::string> xml_before = test_support::AllLines(importer.XmlLines);
    EXPECT_THAT(xml_before, ::testing::Contains(std::string("<!-- ") + dataset::CreditLine +
                                                " -->"));
    EXPECT_THAT(xml_before, ::testing::Contains("<Poster_Image></Poster_Image>"));

    const SuggestedCover cover = importer.FetchLocalCover();
    const std::string path = work.Dir() + "Lantern Road Home .jpg";
    ASSERT_EQ(cover.file, path) << cover.failure;
    EXPECT_EQ(importer.PosterFile.str(), path);
    std::vector<std::string> xml_after = test_support::AllLines(importer.XmlLines);
    ASSERT_EQ(xml_after.size(), xml_before.size());
    for (std::size_t i = 0; i < xml_after.size(); ++i) {
        if (xml_before[i] == "<Poster_Image></Poster_Image>") {
            EXPECT_EQ(xml_after[i], "<Poster_Image>" + path + "</Poster_Image>");
        } else {
            EXPECT_EQ(xml_after[i], xml_before[i]);
        }
    }
    EXPECT_EQ(test_support::AllLines(importer.CsvLines).at(1),
              "Lantern Road Home ~1~Lantern Road Home .jpg~6~ Directed By : ~5.5/10~"
              "http://films.example/title/tt9100003/");
    // A new lookup drops the film: a late cover is not attached to the next one.
    importer.Title = "Aliens";
    ASSERT_TRUE(importer.SearchTitle());
    ASSERT_EQ(importer.LocalFilmId(), "tt0090605");
    importer.AttachCover("tt9100003", path);
    EXPECT_EQ(importer.PosterFile.str(), "");
    EXPECT_THAT(test_support::AllLines(importer.XmlLines),
                ::testing::Contains("<Poster_Image></Poster_Image>"));
}

}  // namespace
}  // namespace korvid
