#pragma once

#include "Crypto.h"

#include <QString>

#include <optional>

class Defaults;

// What reading the stored identity gave. "Failed" is kept apart from
// "absent": only an identity that is truly not there may be made anew, or a
// keyring that is merely locked would cost the user their identity.
struct IdentityLoad {
    enum class Outcome {
        bytes,
        absent,
        failed,
    };
    Outcome outcome = Outcome::failed;
    Crypto::SecretBytes bytes;
    QString error;
};

// Where the identity keys are kept: one item of bytes.
class IdentityKeyStorage
{
public:
    virtual ~IdentityKeyStorage() = default;
    virtual IdentityLoad load() = 0;
    // Replaces the item in one step, so the old one stays whole when this
    // fails. Returns whether the new bytes were stored.
    virtual bool save(const QByteArray &bytes) = 0;
};

// An identity held in memory, for a profile that must not touch the
// keyring or the disk.
class MemoryIdentityKeyStorage : public IdentityKeyStorage
{
public:
    IdentityLoad load() override;
    bool save(const QByteArray &bytes) override;

    std::optional<QByteArray> key;
};

// The identity in a file of its own, readable by the user alone.
class FileIdentityKeyStorage : public IdentityKeyStorage
{
public:
    explicit FileIdentityKeyStorage(const QString &path);
    IdentityLoad load() override;
    bool save(const QByteArray &bytes) override;

    // "identity" in Imlet's data folder.
    static QString defaultPath();

private:
    QString m_path;
};

// The identity as one item of the session's Secret Service.
class SecretServiceIdentityKeyStorage : public IdentityKeyStorage
{
public:
    IdentityLoad load() override;
    bool save(const QByteArray &bytes) override;

    static QString service();
    static QString account();
    static QString label();
};

// The storage Imlet uses: the setting `identity.storage` records which of
// the two backends holds the identity, and from then on only that one is
// asked, so an unavailable keyring makes loading fail instead of silently
// starting a new identity in the file. Until an identity is made, the
// Secret Service is chosen when the session has one, else the file.
class RecordedIdentityKeyStorage : public IdentityKeyStorage
{
public:
    RecordedIdentityKeyStorage(Defaults &defaults, IdentityKeyStorage &secretService, IdentityKeyStorage &file,
                               bool sessionHasSecretService);
    IdentityLoad load() override;
    bool save(const QByteArray &bytes) override;

    static QString settingKey();
    static QString secretServiceValue();
    static QString fileValue();

private:
    Defaults &m_defaults;
    IdentityKeyStorage &m_secretService;
    IdentityKeyStorage &m_file;
    bool m_sessionHasSecretService;
};
