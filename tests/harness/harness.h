// SPDX-License-Identifier: MIT
// What every part of the end-to-end harness shares: how long a wait may
// take, the screen a session has, how windows are named, and where a call
// that failed leaves its reason.
#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

namespace e2e {

// The longest any single wait may take, in milliseconds.
inline constexpr int Patience = 20000;
// Between two looks while waiting, in milliseconds.
inline constexpr int PollInterval = 50;
// How long a process asked to end has before it is killed, in milliseconds.
inline constexpr int EndPatience = 3000;

// The screen of a session that asks for no other.
inline constexpr QSize DefaultScreen{1024, 768};

using WindowId = quint32;

// Every call that can fail returns something false-like and leaves its
// reason here, so that a test reads QVERIFY2(x, qPrintable(s.error())).
class Failure {
public:
    // Keeps the reason; false, for `return fail(...)`.
    bool operator()(const QString& why)
    {
        m_why = why;
        return false;
    }
    const QString& why() const { return m_why; }

private:
    QString m_why;
};

} // namespace e2e
