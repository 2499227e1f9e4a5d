/*
 * Runs a WebInviteShelf against a local stub service and checks both what it sends and what it
 * makes of the answer. In the two tables each row starts its own stub with one prepared answer,
 * sends one request, waits in put or fetched for the callback and then inspects the request the
 * stub recorded. A port without a listener plays the offline service. The last test sends no
 * request and checks which addresses in the settings yield a shelf at all.
 */
#include "Defaults.h"
#include "WebInviteShelf.h"

#include "support/FreePort.h"
#include "support/Sandbox.h"
#include "support/StubInviteService.h"
#include "support/WaitFor.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Short limits, so that a stalled service is given up soon; the rule is the
// same at any length.
const WebInviteShelfTimeouts quick {std::chrono::milliseconds(400), std::chrono::milliseconds(800)};

// Differs from a stub that answers with status 0: there the service takes the request and stays
// silent, while here there is nothing to connect to.
QUrl nobodyListening()
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/invite").arg(freeLoopbackPort()));
}

// Turns the callback into a return value. An empty result means that no callback came, and it
// equals neither true nor false when the caller compares it.
std::optional<bool> put(WebInviteShelf &shelf)
{
    std::optional<bool> stored;
    shelf.put(QStringLiteral("AbCdEf0123"), QStringLiteral("c2VhbGVk"), QStringLiteral("ab12"),
              [&](bool s) { stored = s; });
    EXPECT_TRUE(waitUntil([&] { return stored.has_value(); }));
    return stored;
}

// Folds the outcome and the box's text into one string, so a row can check both at once: a box
// holding c2VhbGVk becomes "box c2VhbGVk".
std::string fetched(WebInviteShelf &shelf)
{
    std::optional<InviteShelfFetch> result;
    shelf.box(QStringLiteral("AbCdEf0123"), [&](InviteShelfFetch f) { result = f; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    // EXPECT_TRUE does not leave the function, so without this check an empty optional would be
    // dereferenced below.
    if (!result)
        return "no answer";
    switch (result->outcome) {
    case InviteShelfFetch::Outcome::box:
        return "box " + result->box.toStdString();
    case InviteShelfFetch::Outcome::gone:
        return "gone";
    case InviteShelfFetch::Outcome::failed:
        return "failed";
    }
    // Each case above returns, so only an outcome outside the three named ones gets here.
    return "?";
}

}

TEST(WebInviteShelfTest, StoringCountsOnlyWhenTheServiceCreatedTheBox)
{
    // An answer is a status and a body. Status 0 makes the stub say nothing, so that row ends when
    // the shelf's own time limit runs out.
    struct Row {
        const char *name;
        StubInviteService::Answer answer;
        bool stored;
    } rows[] = {
        {"created", {201, {}}, true},
        {"ok is not created", {200, R"({"ok":true})"}, false},
        {"server error", {500, {}}, false},
        {"a service that never answers", {0, {}}, false},
    };
    for (const Row &row : rows) {
        // A new stub for each row keeps requests to what this row sent. The count of exactly one
        // below then also shows that a failure is not followed by a second try.
        StubInviteService service;
        service.answer(row.answer);
        WebInviteShelf shelf(service.api(), quick);
        EXPECT_EQ(put(shelf), row.stored) << row.name;
        // Stops the test before first() is called on an empty list.
        ASSERT_EQ(service.requests.size(), 1) << row.name;
        const StubInviteService::Request &request = service.requests.first();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/api/invite");
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        // The body is parsed before it is compared, so the order of its fields and its spacing are
        // free.
        EXPECT_EQ(QJsonDocument::fromJson(request.body).object(),
                  (QJsonObject {{QStringLiteral("id"), QStringLiteral("AbCdEf0123")},
                                {QStringLiteral("box"), QStringLiteral("c2VhbGVk")},
                                {QStringLiteral("revoke"), QStringLiteral("ab12")}}));
    }
    // No stub is there to record a request, so only the value given to the callback can be
    // checked.
    WebInviteShelf unreachable(nobodyListening(), quick);
    EXPECT_EQ(put(unreachable), false) << "no service listening";
}

TEST(WebInviteShelfTest, FetchingTellsAGoneBoxFromAnOfflineService)
{
    // "gone" covers a 404 and also a 200 whose object has no box. A box of the wrong type, a body
    // that is not JSON and other statuses such as 301 and 500 are "failed", since they do not say
    // whether the box still exists.
    struct Row {
        const char *name;
        StubInviteService::Answer answer;
        std::string expected;
    } rows[] = {
        {"the box", {200, R"({"box":"c2VhbGVk"})"}, "box c2VhbGVk"},
        {"not found", {404, {}}, "gone"},
        {"an answer without a box", {200, R"({"other":"x"})"}, "gone"},
        {"an answer that is not JSON", {200, "<html>"}, "failed"},
        {"a box that is no text", {200, R"({"box":5})"}, "failed"},
        {"server error", {500, {}}, "failed"},
        {"moved", {301, {}}, "failed"},
        {"a service that never answers", {0, {}}, "failed"},
    };
    for (const Row &row : rows) {
        StubInviteService service;
        service.answer(row.answer);
        WebInviteShelf shelf(service.api(), quick);
        EXPECT_EQ(fetched(shelf), row.expected) << row.name;
        ASSERT_EQ(service.requests.size(), 1) << row.name;
        EXPECT_EQ(service.requests.first().method, "GET");
        EXPECT_EQ(service.requests.first().path, "/api/invite/AbCdEf0123");
    }
    WebInviteShelf unreachable(nobodyListening(), quick);
    EXPECT_EQ(fetched(unreachable), "failed") << "no service listening";
}

TEST(WebInviteShelfTest, RevokingSendsTheTokenAndWaitsForNothing)
{
    StubInviteService service;
    service.answer({204, {}});
    WebInviteShelf shelf(service.api(), quick);
    // revoke takes no callback, so the request that reaches the stub is the only sign of it.
    shelf.revoke(QStringLiteral("AbCdEf0123"), QStringLiteral("token-text_1"));
    ASSERT_TRUE(waitUntil([&] { return !service.requests.isEmpty(); }));
    EXPECT_EQ(service.requests.first().method, "DELETE");
    EXPECT_EQ(service.requests.first().path, "/api/invite/AbCdEf0123");
    // HTTP header names ignore letter case; the stub's are looked up in lower case.
    EXPECT_EQ(service.requests.first().headers.value("x-revoke-token"), "token-text_1");
    // With nobody listening there is no result to wait for: the call has to return, and the shelf
    // is destroyed right after it as the test ends.
    WebInviteShelf unreachable(nobodyListening(), quick);
    unreachable.revoke(QStringLiteral("AbCdEf0123"), QStringLiteral("t"));
}

// These tests write to the shared settings, unlike the ones above, and so they have a fixture of
// their own.
class WebInviteShelfSettingsTest : public Sandbox
{
};

TEST_F(WebInviteShelfSettingsTest, OnlyAnHttpsServiceOrOneOnThisComputerIsUsed)
{
    struct Row {
        const char *name;
        const char *api; // nullptr: the build's own address
        bool usable;
    } rows[] = {
        {"the build's address", nullptr, true},
        {"no address: whole links only", "", false},
        {"plain http elsewhere", "http://invites.example/api/invite", false},
        {"plain http on this computer", "http://127.0.0.1:8080/api/invite", true},
        {"plain http to localhost", "http://localhost:8080/api/invite", true},
        {"another scheme", "ftp://invites.example/api/invite", false},
    };
    // Each row either sets the key or removes it, so nothing is left over from the row before.
    for (const Row &row : rows) {
        if (row.api)
            Defaults::shared().setValue(QStringLiteral("sharing.inviteAPI"), QString::fromLatin1(row.api));
        else
            Defaults::shared().remove(QStringLiteral("sharing.inviteAPI"));
        // A null pointer means that no service is used. An empty text counts as a choice and turns
        // the service off, whereas a missing setting falls back to the build's address.
        EXPECT_EQ(WebInviteShelf::fromSettings(Defaults::shared()) != nullptr, row.usable) << row.name;
    }
    // The ftp address of the last row is still stored at this point, so links have a host even
    // while fromSettings gives no shelf.
    EXPECT_FALSE(WebInviteShelf::linkHost(Defaults::shared()).isEmpty());
    Defaults::shared().setValue(QStringLiteral("sharing.inviteHost"), QStringLiteral("invites.test"));
    EXPECT_EQ(WebInviteShelf::linkHost(Defaults::shared()), QStringLiteral("invites.test"));
}
