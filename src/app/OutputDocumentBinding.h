#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <memory>

class OutputDocumentUpdater;
class QQuickItem;
class QTextDocument;
class MatchHighlighter;

// Puts a run's output into the document of an output view's TextEdit and
// keeps the view's Flickable at the end while the user is there. The run
// hands over its whole buffer at every chunk; the binding gathers a burst of
// changes into one update, so even a full render happens at most about once
// a frame.
//
// It also finds text in what the view shows (every match highlighted, one of
// them current and selected) and finds the first error line.
class OutputDocumentBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The TextEdit that shows the output; its document is filled from here.
    Q_PROPERTY(QQuickItem *textItem READ textItem WRITE setTextItem NOTIFY textItemChanged)
    // The Flickable the TextEdit scrolls in.
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool colored READ colored WRITE setColored NOTIFY coloredChanged)

    // What the find bar looks for, case-insensitively; empty finds nothing.
    Q_PROPERTY(QString findText READ findText WRITE setFindText NOTIFY findTextChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY matchesChanged)
    // The index of the current match, -1 when there is none.
    Q_PROPERTY(int currentMatch READ currentMatch NOTIFY matchesChanged)
    // "2 of 5", "No matches", or empty while nothing is looked for.
    Q_PROPERTY(QString matchSummary READ matchSummary NOTIFY matchesChanged)

public:
    // A view follows the end while its bottom is at most this far above it.
    static constexpr qreal followDistance = 40;

    explicit OutputDocumentBinding(QObject *parent = nullptr);
    ~OutputDocumentBinding() override;

    QQuickItem *textItem() const { return m_textItem; }
    void setTextItem(QQuickItem *item);
    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *item);
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool colored() const { return m_colored; }
    void setColored(bool colored);

    QString findText() const { return m_findText; }
    void setFindText(const QString &text);
    int matchCount() const { return int(m_matches.size()); }
    int currentMatch() const { return m_current; }
    QString matchSummary() const;

    // Brings the document up to `text` and `colored` now instead of at the
    // end of the burst.
    Q_INVOKABLE void flush();

    Q_INVOKABLE void findNext();
    Q_INVOKABLE void findPrevious();
    // Forgets the search and takes its highlights away.
    Q_INVOKABLE void endFind();

    // Scrolls to the first line that reads as an error and asks for it to be
    // flashed (flashRequested); beeps when there is none.
    Q_INVOKABLE void jumpToFirstError();

    // The position in the document where the first error line begins, or -1.
    int firstErrorPosition() const;
    // How many updates reached the document; bursts count once.
    int updateCount() const { return m_updates; }

signals:
    void textItemChanged();
    void flickableChanged();
    void textChanged();
    void coloredChanged();
    void findTextChanged();
    void matchesChanged();
    // `rect`: the line to flash, in the TextEdit's coordinates.
    void flashRequested(const QRectF &rect);

private slots:
    void onContentYChanged();
    void onContentHeightChanged();

private:
    void attach();
    void schedule();
    void apply();
    bool isAtEnd() const;
    void scrollToEnd();
    void findAll(bool keepPlace);
    void makeCurrent(int index);
    QRectF rectangleAt(int position) const;
    void reveal(const QRectF &rect);
    void setContentY(qreal y);
    void highlight(int currentStart);

    QPointer<QQuickItem> m_textItem;
    QPointer<QQuickItem> m_flickable;
    QPointer<QTextDocument> m_document;
    std::unique_ptr<OutputDocumentUpdater> m_updater;
    // Only while something is looked for, so that plain output costs no
    // highlighting pass per chunk.
    // The document owns it and may go first.
    QPointer<MatchHighlighter> m_highlighter;
    QString m_text;
    bool m_colored = false;
    QTimer m_timer;
    QElapsedTimer m_sinceUpdate;
    int m_updates = 0;
    // Whether the view is held at the end as the content grows.
    bool m_pinned = true;
    bool m_scrolling = false;

    QString m_findText;
    // Start and length of every match, in document order.
    QList<std::pair<int, int>> m_matches;
    int m_current = -1;
};
