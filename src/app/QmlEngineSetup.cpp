/*
 * Prepares a QML engine to load the views by adding its import path and registering the image
 * providers they draw from.
 */
#include "QmlEngineSetup.h"

#include "DocumentPreviewImages.h"
#include "FeedbackPictures.h"
#include "IconFaceImages.h"
#include "SharedImletIcon.h"
#include "SoftShadowImages.h"

#include <QQmlEngine>

void setUpQmlEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine takes ownership of a provider, so each call makes new ones and no two engines
    // share one.
    engine.addImageProvider(QLatin1String(DocumentPreviewImages::kProviderId), new DocumentPreviewImages);
    engine.addImageProvider(QLatin1String(FeedbackPictures::kProviderId), new FeedbackPictures);
    engine.addImageProvider(QLatin1String(IconFaceImages::kProviderId), new IconFaceImages);
    engine.addImageProvider(QLatin1String(SharedImletIcon::providerId), new SharedImletIconImages);
    engine.addImageProvider(QLatin1String(SoftShadowImages::kProviderId), new SoftShadowImages);
}
