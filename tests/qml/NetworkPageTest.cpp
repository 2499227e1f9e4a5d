/*
 * Shows the network page over the fixture's registry and sharing center and checks what it lists,
 * how it sorts, searches and opens a person, and how it treats text chosen by a peer. A test
 * starts the center first, with its own connections file or the fixture's, and then calls
 * showPage, which hands store, state and center to the QML item. The tests read the page through
 * its visible items, in the order in which they are found. One test loads the surrounding detail
 * view instead, to see that it passes on the store's center.
 */
#include "ContentViewState.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "Symbols.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/NetworkFixture.h"
#include "support/WaitFor.h"

#include <QQuickItem>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps the order of the items, so comparing the result with a list checks the sorting as well as
// the words.
QStringList textsOf(const QList<QQuickItem *> &items)
{
    QStringList texts;
    for (QQuickItem *item : items)
        texts << item->property("text").toString();
    return texts;
}

// isVisible() is also false for an item inside a hidden parent, so parts of a hidden section are
// left out. The result may be empty, and a caller that takes first() needs at least one.
QList<QQuickItem *> shown(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> visible;
    for (QQuickItem *item : itemsNamed(root, name))
        if (item->isVisible())
            visible << item;
    return visible;
}

} // namespace

class NetworkPageViewTest : public NetworkFixture
{
protected:
    void TearDown() override
    {
        // The page goes first, while the store, center and state it is bound to still exist. The
        // state then lets go of the store before the base class tears down. Deleting is harmless
        // when the test made no page, as the pointer is null.
        delete page;
        page = nullptr;
        host.reset();
        Theme::shared().setDark(false);
        content.setStore(nullptr);
        NetworkFixture::TearDown();
    }

    QQuickItem *showPage()
    {
        content.setStore(registry.get());
        // Assigning a new host destroys the one before it, so a test that calls this again deletes
        // its page and clears the pointer first.
        host = std::make_unique<ItemHost>(QSize(980, 720));
        page = host->add(QStringLiteral("app/NetworkPage.qml"),
                         {{"store", QVariant::fromValue<QObject *>(registry.get())},
                          {"state", QVariant::fromValue<QObject *>(&content)},
                          {"center", QVariant::fromValue<QObject *>(center.get())},
                          {"width", 980},
                          {"height", 720}});
        // Records a failure but still returns null, so callers wrap the call in an ASSERT.
        EXPECT_TRUE(page) << host->errors().join('\n').toStdString();
        if (page)
            host->grab();
        return page;
    }

    void expectNoWarnings() const
    {
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    }

    MessageCatcher catcher;
    ContentViewState content;
    std::unique_ptr<ItemHost> host;
    // Has to be null whenever the page is gone, or TearDown would delete it a second time.
    QQuickItem *page = nullptr;
};

TEST_F(NetworkPageViewTest, ShowsWhatWaitsAndTheListSortedByTheHeaders)
{
    // The center has to be running before the page is made, because the page receives its pointer
    // as a property.
    startCenter();
    addOffers();
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        ASSERT_TRUE(showPage());
        EXPECT_EQ(textsOf(shown(page, QStringLiteral("attentionTitle"))),
                  (QStringList{"Fay wants to connect", "Gus wants to share Board with you",
                               "Eve New accepted. You're now connected", "Cy wants to connect",
                               "Eve New wants to open an imlet", "Bo Berg wants to open Notes"}));
        EXPECT_EQ(textsOf(shown(page, QStringLiteral("attentionNote"))),
                  QStringList{"72CD \u00B7 6E84 \u00B7 22C4 \u00B7 07FB"})
            << "only the approval shows a key code, beside its buttons";
        // The names sort by number where they hold one: compared character by character, "Ann 10"
        // would come before "Ann 2".
        EXPECT_EQ(textsOf(shown(page, QStringLiteral("personName"))),
                  (QStringList{"Ann 2", "Ann 10", "Bo Berg", "Dee", "Eve New"}));
        EXPECT_EQ(shown(page, QStringLiteral("connectionCount")).first()->property("text").toString(), "5");
        EXPECT_TRUE(shown(page, QStringLiteral("emptyState")).isEmpty());
        host->saveScreenshot(dark ? QStringLiteral("network-page-dark.png") : QStringLiteral("network-page-light.png"));
        delete page;
        page = nullptr;
    }
    Theme::shared().setDark(false);
    ASSERT_TRUE(showPage());

    QQuickItem *name = itemNamed(page, QStringLiteral("column_name"));
    ASSERT_TRUE(name);
    // The search is limited to the name column, which carries the arrow because the list is sorted
    // by it.
    EXPECT_EQ(textsOf(shown(name, QStringLiteral("chevron"))), QStringList{Symbols::glyph("chevron.down")});
    clickCentre(host->window(), name);
    // The count is tested first: while the rows are being replaced the list may be short or empty,
    // and first() needs an element.
    ASSERT_TRUE(waitUntil([&] { return shown(page, QStringLiteral("personName")).size() == 5
                                       && textsOf(shown(page, QStringLiteral("personName"))).first() == "Eve New"; }));
    // The headers are drawn afresh for the new order.
    name = itemNamed(page, QStringLiteral("column_name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(textsOf(shown(name, QStringLiteral("chevron"))), QStringList{Symbols::glyph("chevron.up")});

    // A search that nobody matches keeps the headers over the words.
    QQuickItem *search = itemNamed(page, QStringLiteral("searchField"));
    ASSERT_TRUE(search);
    // Key events go to the item that has the focus, so the field needs it before anything is
    // typed.
    search->forceActiveFocus();
    // Walking a std::string gives z, e and d. A loop over the bare literal would also send its
    // terminating zero as a key.
    for (const char c : std::string("zed"))
            QTest::keyClick(&host->window(), c);
    ASSERT_TRUE(waitUntil([&] { return !shown(page, QStringLiteral("noOneMatches")).isEmpty(); }));
    EXPECT_TRUE(shown(page, QStringLiteral("personName")).isEmpty());
    EXPECT_FALSE(shown(page, QStringLiteral("columnHeaders")).isEmpty());
    host->saveScreenshot(QStringLiteral("network-page-no-match.png"));
    expectNoWarnings();
}

TEST_F(NetworkPageViewTest, APersonsRowOpensTheirPageAndBackReturnsToTheList)
{
    startCenter();
    ASSERT_TRUE(showPage());
    QList<QQuickItem *> rows = shown(page, QStringLiteral("personRow"));
    // Fatal, because the next step takes an element by index. The second row is "Ann 10", by the
    // same order as in the sorting test.
    ASSERT_EQ(rows.size(), 5);
    clickCentre(host->window(), rows[1]);
    QQuickItem *person = nullptr;
    // The loader's item stays null until the person's page has been created, so both steps are
    // polled together.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *loader = itemNamed(page, QStringLiteral("personPage"));
        person = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
        return person != nullptr;
    }));
    EXPECT_EQ(person->property("connectionID").toString(), ann10);
    // The list is hidden rather than removed, which is why it can still be found by name here and
    // after going back.
    EXPECT_FALSE(itemNamed(page, QStringLiteral("networkList"))->isVisible());

    // Emits the page's own signal. `person` is not used afterwards, since the loader is free to
    // drop it.
    QMetaObject::invokeMethod(person, "back");
    ASSERT_TRUE(waitUntil([&] { return itemNamed(page, QStringLiteral("networkList"))->isVisible(); }));
    expectNoWarnings();
}

TEST_F(NetworkPageViewTest, NobodyYetShowsTheEmptyStateWithoutHeaders)
{
    startCenter("");
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        ASSERT_TRUE(showPage());
        EXPECT_FALSE(shown(page, QStringLiteral("emptyState")).isEmpty());
        EXPECT_TRUE(shown(page, QStringLiteral("columnHeaders")).isEmpty());
        // Having nobody and finding nobody are different states, so the words for an unsuccessful
        // search must not appear here.
        EXPECT_TRUE(shown(page, QStringLiteral("noOneMatches")).isEmpty());
        EXPECT_TRUE(shown(page, QStringLiteral("attentionSection")).isEmpty());
        EXPECT_EQ(shown(page, QStringLiteral("connectionCount")).first()->property("text").toString(), "0");
        host->saveScreenshot(dark ? QStringLiteral("network-empty-dark.png") : QStringLiteral("network-empty-light.png"));
        delete page;
        page = nullptr;
    }
    expectNoWarnings();
}

// A peer picks their own name and computer name. Drawn as markup, this one
// would load a picture from wherever it points; the page must show it as
// typed and never ask for it.
TEST_F(NetworkPageViewTest, APeersNameIsShownAsTypedAndNeverFetched)
{
    QTcpServer watcher;
    // Port 0 lets the system choose a free one, so the name can be built only after listen() has
    // succeeded.
    ASSERT_TRUE(watcher.listen(QHostAddress::LocalHost, 0));
    const QString name = QStringLiteral("<img src=\"http://127.0.0.1:%1/x\">").arg(watcher.serverPort());
    // The name goes inside JSON strings, where its quotation marks would end the string early.
    QByteArray escaped = name.toUtf8();
    escaped.replace("\"", "\\\"");
    // The same name is used for a new connection, for a person awaiting approval and for a
    // received imlet. The first two and the offer below make the three titles expected, and the
    // one connected person makes the single row.
    const QByteArray file = R"({"connections": [
        {"id": "a0000000000000000000000000000010", "name": ")" + escaped + R"(", "mac": ")" + escaped + R"(",
         "signingKey": "AgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgI=", "agreementKey": "", "state": "connected",
         "addedAt": "2026-11-01T09:00:00Z", "addresses": [], "isNew": true},
        {"id": "c0000000000000000000000000000000", "name": ")" + escaped + R"(", "mac": ")" + escaped + R"(",
         "signingKey": "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=", "agreementKey": "", "state": "needsMyApproval",
         "addedAt": "2026-11-01T09:00:00Z", "addresses": []}],
      "removed": [], "shares": {}, "tickets": [],
      "received": [{"ownerID": "a0000000000000000000000000000010",
        "info": {"id": "A1B2C3D4-0000-4000-8000-000000000001", "name": ")" + escaped + R"(", "summary": ")" + escaped
                     + R"(", "kind": "App", "isRunning": false, "canStart": false}, "state": "available"}]})";
    startCenter(file.constData());
    SharedImletInfo imlet;
    imlet.id = QUuid::createUuid();
    imlet.name = name;
    imlet.summary = name;
    // Here the name is also the imlet's name and summary, so one title has to carry it twice.
    center->postpone(offer(name, name, QStringLiteral("t-img"), imlet));
    ASSERT_TRUE(showPage());

    const QStringList titles = textsOf(shown(page, QStringLiteral("attentionTitle")));
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles.at(0), name + QStringLiteral(" wants to share ") + name + QStringLiteral(" with you"));
    EXPECT_EQ(textsOf(shown(page, QStringLiteral("personName"))), QStringList{name});
    EXPECT_EQ(textsOf(shown(page, QStringLiteral("personComputer"))), QStringList{name});
    for (const char *part : {"attentionTitle", "attentionDetail", "personName", "personComputer"})
        for (QQuickItem *item : shown(page, QString::fromLatin1(part)))
            EXPECT_EQ(item->property("textFormat").toInt(), int(Qt::PlainText)) << part;

    host->grab();
    // Passes by running out of time: a connection alone is enough to fail, without any reply from
    // the listener. The wait therefore takes its full 1.5 seconds whenever the page behaves.
    EXPECT_FALSE(waitUntil([&] { return watcher.hasPendingConnections(); }, std::chrono::milliseconds(1500)))
        << "the page asked for the picture a peer's name points at";
    host->saveScreenshot(QStringLiteral("network-page-peer-markup.png"));
    expectNoWarnings();
}

// The detail view is given the store and the state but no center, so the page inside it has to get
// the center by way of the store.
TEST_F(NetworkPageViewTest, TheDetailColumnShowsThePageForTheNetworkWithTheStoresCenter)
{
    startCenter();
    content.setStore(registry.get());
    content.setPageText(QStringLiteral("network"));
    host = std::make_unique<ItemHost>(QSize(980, 720));
    QQuickItem *detail = host->add(QStringLiteral("app/DetailSwitch.qml"),
                                   {{"store", QVariant::fromValue<QObject *>(registry.get())},
                                    {"state", QVariant::fromValue<QObject *>(&content)},
                                    {"width", 980},
                                    {"height", 720}});
    ASSERT_TRUE(detail) << host->errors().join('\n').toStdString();
    QQuickItem *network = nullptr;
    // The assignment inside the condition keeps the item that ended the wait. It stays null until
    // the view has loaded the page.
    ASSERT_TRUE(waitUntil([&] { return (network = itemNamed(detail, QStringLiteral("networkPage"))) != nullptr; }));
    EXPECT_EQ(network->property("center").value<QObject *>(), center.get());
    host->grab();
    EXPECT_EQ(shown(network, QStringLiteral("personName")).size(), 5);
    // TearDown deletes only `page`, which this test never sets, so the view is removed here while
    // its store and state are alive.
    delete detail;
    expectNoWarnings();
}
