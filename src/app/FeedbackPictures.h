#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QUuid>

class RegistryStore;

// The image provider "feedbackpictures": the picture a viewer sent with a
// note, read anew from its file through the store on every request, so a
// file replaced on disk shows what it holds now and a note whose notes.json
// names some other file shows nothing. A source is
// "<store>/<NOTE-UUID>/<corner pixels>/<serial>": the store by a token
// handed out here, the radius of the corners rounded off at the size asked
// for, and a serial that grows with every source, so the views' cache never
// hands back an earlier picture.
class FeedbackPictures : public QQuickImageProvider
{
public:
    static constexpr const char *kProviderId = "feedbackpictures";

    FeedbackPictures();

    // The picture fitted within the size asked for, growing or shrinking.
    // Answers only on the store's thread (the views load these pictures
    // synchronously), as the store's notes are read there alone.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The image URL of the note's picture; empty when the note is not
    // among the store's or its picture does not read.
    static QString source(RegistryStore *store, const QUuid &noteID, int cornerPixels = 0);
};
