/*
 * Checks how a pasted chat link becomes a session of a registered project, and when it is refused.
 * The tests write a registry with one project, start a store on it and call addChatLink. They then
 * reload the store, so the assertions see what was saved and not only what was in memory. The
 * returned error, the notice and the stored session together tell an accepted link, a refused one
 * and an unlisted project apart.
 */
#include "RegistryStore.h"

#include "Timestamp.h"
#include "UuidText.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class RegistryStoreChatLinksTest : public Sandbox
{
protected:
    ProjectRecord site() const
    {
        return ProjectRecord(m_id, "site", "", "Codex", "~/work/site", LaunchAction{LaunchKind::none, ""},
                             std::nullopt, std::nullopt, false, "2025-03-14T09:26:53.589Z",
                             "2025-03-14T09:26:53.589Z");
    }

    // The registry has to be on disk before the store starts, as the store takes its projects from
    // that file.
    std::unique_ptr<RegistryStore> started(const ProjectRecord &record)
    {
        writeRegistry({record});
        return startedStore(registryPath());
    }

    // The sessions as the file has them, newest first.
    QList<SessionEntry> storedSessions(RegistryStore &store)
    {
        store.load();
        const auto r = store.record(m_id);
        // A project missing from the registry gives the same empty list as one without sessions.
        return r ? r->allSessions() : QList<SessionEntry>{};
    }

    // Shared by site() and storedSessions(), so both mean the same registry entry throughout a
    // test.
    QUuid m_id = QUuid::createUuid();
};

TEST_F(RegistryStoreChatLinksTest, TheHostDecidesWhetherALinkIsAChatAndOfWhom)
{
    struct Row {
        const char *what;
        QString link;
        QString title;
        std::optional<QString> provider; // nothing: refused
        QString summary;
        QString stored;
    };
    const QString claude = SessionEntry::claudeWebProvider;
    const QString chatgpt = SessionEntry::chatGPTProvider;
    const Row rows[] = {
        {"a Claude chat, no title", "https://claude.ai/chat/1", "", claude, "claude.ai chat", "https://claude.ai/chat/1"},
        {"a subdomain of Claude's host", "https://www.claude.ai/chat/2", "", claude, "claude.ai chat",
         "https://www.claude.ai/chat/2"},
        {"host and scheme in capitals", "HTTPS://CLAUDE.AI/chat/3", "", claude, "claude.ai chat",
         "HTTPS://CLAUDE.AI/chat/3"},
        {"a ChatGPT chat with a padded title", "https://chatgpt.com/c/4", "  Fix the login \n", chatgpt, "Fix the login",
         "https://chatgpt.com/c/4"},
        {"OpenAI's former chat host", "http://chat.openai.com/c/5", "", chatgpt, "ChatGPT chat",
         "http://chat.openai.com/c/5"},
        {"spaces and line breaks around the link", "\n  https://claude.ai/chat/6 \t\n", "", claude, "claude.ai chat",
         "https://claude.ai/chat/6"},
        {"a subdomain of the former host", "https://x.chat.openai.com/c/7", "", std::nullopt, "", ""},
        {"ChatGPT over another scheme", "ftp://chatgpt.com/c/8", "", std::nullopt, "", ""},
        {"a host that only ends in the name", "https://notclaude.ai/chat/9", "", std::nullopt, "", ""},
        {"the name inside another host", "https://claude.ai.example.com/chat/10", "", std::nullopt, "", ""},
        {"a script address", "javascript:alert('claude.ai')", "", std::nullopt, "", ""},
        {"an address without a host", "https:///chat/11", "", std::nullopt, "", ""},
        {"not an address at all", "my claude.ai chat", "", std::nullopt, "", ""},
        {"an empty text", "   ", "", std::nullopt, "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A new registry and store per row, so the count of one below cannot include an earlier
        // row's session.
        auto store = started(site());

        const auto error = store->addChatLink(row.link, row.title, site());

        const QList<SessionEntry> sessions = storedSessions(*store);
        if (!row.provider) {
            // A refusal is reported only through the returned error; the notice stays empty and
            // nothing is saved.
            EXPECT_EQ(error, RegistryStore::ChatLinkError::notAChat);
            EXPECT_TRUE(sessions.isEmpty());
            EXPECT_TRUE(store->notice().isEmpty());
            continue;
        }
        EXPECT_FALSE(error);
        ASSERT_EQ(sessions.size(), 1);
        const SessionEntry &entry = sessions.first();
        EXPECT_EQ(entry.provider, *row.provider);
        EXPECT_EQ(entry.link, row.stored);
        EXPECT_EQ(entry.summary, row.summary);
        EXPECT_TRUE(parseUuid(entry.id));
        EXPECT_TRUE(timestampFormatter().date(entry.addedAt));
        EXPECT_EQ(entry.updatedAt, entry.addedAt);
        // These are optionals, so even a present but empty string would fail here.
        EXPECT_FALSE(entry.sessionID || entry.cwd || entry.app || entry.note || entry.branch);
        EXPECT_EQ(store->notice(), "Added the chat to site");
    }
    EXPECT_EQ(RegistryStore::description(RegistryStore::ChatLinkError::notAChat),
              "Paste a claude.ai or ChatGPT conversation link.");
}

// The trimmed link is what a later one is compared with; the second adding
// refreshes the session instead of adding one.
TEST_F(RegistryStoreChatLinksTest, TheSameLinkAgainRefreshesItsSession)
{
    ProjectRecord record = site();
    // This session has an id and provider but no link, so adding a link must leave it exactly as
    // it is.
    SessionEntry older;
    older.id = "older";
    older.provider = "claude";
    older.sessionID = "0C2B4A3E-8D4A-4C1B-9E7F-2A5D8C3B1F60";
    older.addedAt = older.updatedAt = "2025-01-01T00:00:00.000Z";
    older.summary = "A terminal session";
    record.sessions = QList<SessionEntry>{older};
    auto store = started(record);

    ASSERT_FALSE(store->addChatLink(" https://claude.ai/chat/1 ", "First", record));
    // Copied, because the list it comes from is gone at the end of the statement.
    const SessionEntry first = storedSessions(*store).first();
    ASSERT_FALSE(store->addChatLink("https://claude.ai/chat/1\n", "", record));
    QList<SessionEntry> sessions = storedSessions(*store);
    // Two are the older session and the link's one; a duplicate would make three.
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0].id, first.id);
    EXPECT_EQ(sessions[0].summary, "First") << "an empty title keeps the summary";
    // Not strictly greater, since both calls may get the same timestamp.
    EXPECT_GE(sessions[0].updatedAt, first.updatedAt);
    EXPECT_EQ(sessions[0].addedAt, first.addedAt);
    EXPECT_EQ(sessions[1], older);

    ASSERT_FALSE(store->addChatLink("https://claude.ai/chat/1", " Renamed ", record));
    sessions = storedSessions(*store);
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0].summary, "Renamed");
}

TEST_F(RegistryStoreChatLinksTest, AnImletNoLongerListedIsLeftAlone)
{
    auto store = started(site());
    ProjectRecord gone = site();
    // Only the id differs from the registered project, which shows that the id decides and not the
    // name or folder.
    gone.id = QUuid::createUuid();

    // No error here does not mean something was added: an unlisted id is passed over silently.
    EXPECT_FALSE(store->addChatLink("https://chatgpt.com/c/1", "", gone));
    EXPECT_TRUE(store->errorMessage().isEmpty());
    EXPECT_TRUE(store->notice().isEmpty());
    EXPECT_TRUE(storedSessions(*store).isEmpty());
}

}
