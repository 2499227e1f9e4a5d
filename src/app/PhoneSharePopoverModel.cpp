/*
 * Presents one phone share to the popover and passes its buttons on to the share or the store.
 * appear opens the share through the store, and setShare then relays the share's changed signal as
 * the model's own, so views read every property again. Texts are computed on read and come out
 * empty when there is no share. The share is dropped when the store no longer lists it or when
 * another project is set.
 */
#include "PhoneSharePopoverModel.h"

#include "Clipboard.h"
#include "PhonePictures.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// U+2011 is a non-breaking hyphen, which keeps the word whole at a line end.
const QString kWiFi = QStringLiteral("Wi\u2011Fi");

// The locale's short time, without the seconds some locales put in it.
QString shortTime(const QDateTime &at)
{
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Takes the separator along with the seconds: "h:mm:ss AP" becomes "h:mm AP" and "HH.mm.ss"
    // becomes "HH.mm".
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    return locale.toString(at.toLocalTime().time(), format);
}

} // namespace

PhoneSharePopoverModel::PhoneSharePopoverModel(QObject *parent)
    : QObject(parent)
{
    // Fires once per appearance; appear starts it again and disappear stops it.
    m_hint.setSingleShot(true);
    m_hint.setInterval(hintDelayMs);
    connect(&m_hint, &QTimer::timeout, this, [this] {
        m_waitedLong = true;
        emit changed();
    });
}

void PhoneSharePopoverModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    // Without this the old store's share list would still be able to clear a share opened from the
    // new one.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store)
        connect(m_store, &RegistryStore::phoneSharesChanged, this, [this] {
            // A share ended elsewhere (its run stopped, its hour ran out)
            // shows no more of itself; a new one appears at the next opening.
            if (m_share && !m_store->phoneShares().values().contains(m_share.data()))
                setShare(nullptr);
        });
    emit storeChanged();
}

void PhoneSharePopoverModel::setProjectIDText(const QString &id)
{
    // Text that is not a UUID parses to the null id, for which record() finds nothing.
    const QUuid parsed(id);
    if (parsed == m_projectID)
        return;
    m_projectID = parsed;
    // The old share belongs to another imlet. The new one's share is opened only by the next
    // appear.
    setShare(nullptr);
    emit storeChanged();
}

void PhoneSharePopoverModel::setShare(PhoneShare *share)
{
    if (m_share == share)
        return;
    // Drops only the relay from the previous share, by its stored handle; on the first call the
    // handle is empty and this does nothing.
    disconnect(m_shareChanged);
    m_share = share;
    if (share)
        m_shareChanged = connect(share, &PhoneShare::changed, this, &PhoneSharePopoverModel::changed);
    emit changed();
}

std::optional<ProjectRecord> PhoneSharePopoverModel::record() const
{
    if (!m_store || m_projectID.isNull())
        return std::nullopt;
    return m_store->record(m_projectID);
}

QString PhoneSharePopoverModel::imletName() const
{
    const std::optional<ProjectRecord> r = record();
    return r ? r->name : QString();
}

void PhoneSharePopoverModel::appear()
{
    const std::optional<ProjectRecord> r = record();
    if (!r)
        return;
    setShare(m_store->openPhoneShare(*r));
    // Comes after setShare because it needs the share's target port. The result is kept, so later
    // reads of portsWarning do not look for ports again.
    m_otherPorts = m_share ? PhonePictures::otherListeningPorts(*r, m_share->targetPort()) : QList<int>();
    m_waitedLong = false;
    m_hint.start();
    // When the store returns the share already held, setShare emits nothing, so the new ports and
    // the reset hint need this signal.
    emit changed();
}

void PhoneSharePopoverModel::disappear()
{
    m_hint.stop();
}

QString PhoneSharePopoverModel::body() const
{
    if (!m_share)
        return QStringLiteral("none");
    const PhoneShare::Phase phase = m_share->phase();
    // The order of the checks sets the priority: the open network question hides a problem, and a
    // problem hides the progress shown while there is no link.
    if (phase == PhoneShare::Phase::askOpenWiFi || phase == PhoneShare::Phase::pausedForOpenWiFi)
        return QStringLiteral("openWiFi");
    if (m_share->problem())
        return QStringLiteral("problem");
    if (!m_share->link())
        return QStringLiteral("progress");
    return QStringLiteral("running");
}

QString PhoneSharePopoverModel::wifiTitle() const
{
    if (!m_share)
        return {};
    return m_share->phase() == PhoneShare::Phase::pausedForOpenWiFi
               ? QStringLiteral("Paused until you're on a secured network")
               : QStringLiteral("This ") + kWiFi + QStringLiteral(" has no password");
}

QString PhoneSharePopoverModel::wifiText() const
{
    if (!m_share)
        return {};
    return m_share->phase() == PhoneShare::Phase::pausedForOpenWiFi
               ? QStringLiteral("It starts by itself when this computer joins a ") + kWiFi
                     + QStringLiteral(" with a password.")
               : QStringLiteral("Others on it may be able to see your app's traffic.");
}

bool PhoneSharePopoverModel::offersWaitForSecured() const
{
    // Waiting is offered only while the question is open; once paused, the share is already
    // waiting.
    return m_share && m_share->phase() == PhoneShare::Phase::askOpenWiFi;
}

QString PhoneSharePopoverModel::problemText() const
{
    return m_share ? m_share->problem().value_or(QString()) : QString();
}

QString PhoneSharePopoverModel::qrSource() const
{
    if (!m_share || !m_share->link())
        return {};
    const QString link = m_share->link()->toString(QUrl::FullyEncoded);
    // changed fires for many reasons, so the picture is drawn again only for a different link. A
    // failed drawing is kept as an empty string and is not retried for the same link.
    if (link != m_qrFor) {
        m_qrFor = link;
        m_qr = PhonePictures::pngDataURI(PhonePictures::qrCodeImage(*m_share->link(), 150), 150).value_or(QString());
    }
    return m_qr;
}

QString PhoneSharePopoverModel::qrLabel() const
{
    return QStringLiteral("QR code for ") + imletName();
}

bool PhoneSharePopoverModel::connected() const
{
    return m_share && !m_share->devices().isEmpty();
}

QString PhoneSharePopoverModel::connectedText() const
{
    if (!connected())
        return {};
    const QList<PhoneDevice> devices = m_share->devices();
    const PhoneDevice &first = devices.first();
    // Names the first device, by its kind if it has no name, and counts the rest: three devices
    // end in "and 2 more".
    QString text = QStringLiteral("Connected: ") + first.name.value_or(first.kind());
    if (devices.size() > 1)
        text += QStringLiteral(" and %1 more").arg(devices.size() - 1);
    return text;
}

bool PhoneSharePopoverModel::showsHint() const
{
    // m_waitedLong stays set until the next appear, so the hint goes when a phone connects and
    // returns if none is left.
    return m_waitedLong && !connected();
}

QVariantList PhoneSharePopoverModel::cards() const
{
    QVariantList cards;
    if (!m_share)
        return cards;
    const QString name = imletName();
    for (const PhoneDevice &device : m_share->waiting()) {
        cards << QVariantMap{
            {QStringLiteral("id"), device.id},
            {QStringLiteral("phrase"), device.phrase()},
            {QStringLiteral("rest"), QStringLiteral(" wants to open ") + name},
            {QStringLiteral("symbol"), device.symbolName()},
            {QStringLiteral("expanded"), m_expanded.contains(device.id)},
            {QStringLiteral("details"), device.browser() + QStringLiteral(" · ") + device.address
                                            + QStringLiteral(" · asked ")
                                            + shortTime(device.askedAt)},
        };
    }
    return cards;
}

QString PhoneSharePopoverModel::addressText() const
{
    return m_share ? m_share->addressText().value_or(QString()) : QString();
}

QString PhoneSharePopoverModel::portsWarning() const
{
    if (m_otherPorts.isEmpty())
        return {};
    // Names just the first of the other ports, even when there are several.
    return QStringLiteral("Calls to localhost:%1 won't work on the phone; only this app's own address is passed "
                          "through.")
        .arg(m_otherPorts.first());
}

QString PhoneSharePopoverModel::footerText() const
{
    if (!m_share)
        return {};
    return QStringLiteral("Stops at ")
           + shortTime(m_share->expiresAt())
           + QStringLiteral(" or when ") + imletName() + QStringLiteral(" stops.");
}

void PhoneSharePopoverModel::toggleDetails(const QString &deviceID)
{
    // remove returns true if the id was in the set, which collapses the card; otherwise the id is
    // added and the card opens.
    if (!m_expanded.remove(deviceID))
        m_expanded.insert(deviceID);
    emit changed();
}

void PhoneSharePopoverModel::allow(const QString &deviceID)
{
    // Emits nothing itself; the cards are read again when the share reports a change.
    if (m_share)
        m_share->allow(deviceID);
}

void PhoneSharePopoverModel::deny(const QString &deviceID)
{
    if (m_share)
        m_share->deny(deviceID);
}

void PhoneSharePopoverModel::continueAnyway()
{
    if (m_share)
        m_share->continueOnOpenWiFi();
}

void PhoneSharePopoverModel::waitForSecured()
{
    if (m_share)
        m_share->pauseForOpenWiFi();
}

void PhoneSharePopoverModel::copyLink()
{
    // The link carries the key; it goes nowhere but the clipboard.
    if (m_share && m_share->link())
        Clipboard::shared().setPlainText(m_share->link()->toString(QUrl::FullyEncoded));
}

void PhoneSharePopoverModel::stopSharing()
{
    // Ends the share by project id, so it does not depend on m_share. The model lets go of the
    // share when the store's phoneSharesChanged shows it is no longer listed.
    if (m_store)
        m_store->endPhoneShare(m_projectID);
}
