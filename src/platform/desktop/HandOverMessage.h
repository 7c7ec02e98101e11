// The message a second start sends to the running program over the
// single-instance socket, and the reader of it. The reader is a pure function
// over bytes: any process of the user can connect and write anything, so it
// bounds what it accepts and never trusts a length it was given.
//
// On the wire: a 4-byte big-endian length of the body, then the body: the
// magic "VKH1" and records of a 1-byte tag, a 4-byte big-endian length and
// that many bytes. Tags: 'I' an item (UTF-8), 'X' the desktop's activation
// token (Wayland), 'S' the startup id (X11).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

struct HandOverMessage {
    QStringList items;
    QByteArray activationToken; // XDG_ACTIVATION_TOKEN of the sender
    QByteArray startupId;       // DESKTOP_STARTUP_ID of the sender

    bool operator==(const HandOverMessage &) const = default;
};

// Limits of what a reader accepts: a command line of the system holds less.
inline constexpr qsizetype kMaxHandOverBody = 4 * 1024 * 1024;
inline constexpr qsizetype kMaxHandOverItems = 10000;
inline constexpr qsizetype kMaxHandOverToken = 512;

struct HandOverFrame {
    enum Status { Incomplete, Invalid, Complete };
    Status status = Incomplete;
    HandOverMessage message; // when Complete
    qsizetype consumed = 0;  // bytes of the buffer the frame took, when Complete
};

// The framed message, or an empty array when the message breaks the limits
// (no item, too many, a token that is not printable ASCII, too large).
QByteArray EncodeHandOverMessage(const HandOverMessage &message);

// Reads the first frame of buffer. Incomplete while more bytes could still
// make a valid frame; Invalid as soon as they cannot (a length over the
// limit is refused from its header alone).
HandOverFrame ReadHandOverFrame(QByteArrayView buffer);
