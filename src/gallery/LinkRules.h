#pragma once

#include <QUrl>

#include <optional>

// Which web addresses lead to private pages (chats, documents, sign-in
// pages) that are never pictured or read for a name. Stateless, so the page
// reading and the off-screen rendering share it.

// Whether the address's host is one of the chat and document services, or a
// host under one of them.
bool isSignInHost(const QUrl &url);

// Whether the page at `url`, answered with `status` when there was an answer,
// is most likely a sign-in wall: 401 or 403, a sign-in host, or a host label
// or path piece that is a sign-in word on its own.
bool looksLikeSignInWall(const QUrl &url, std::optional<int> status);
