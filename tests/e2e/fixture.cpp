// SPDX-License-Identifier: MIT
#include "fixture.h"

using namespace Qt::StringLiterals;

namespace e2e {

// Gives the empty text on success, else what went wrong; each call replaces the install and
// session held before.
QString Fixture::startProgram(const QByteArray& data, const Setup& setup)
{
    m_install = std::make_unique<Install>(QString::fromUtf8(VELMORA_PROGRAM));
    m_session = std::make_unique<Session>(setup.screen, setup.desktop);
    if (!m_session->isReady())
        return m_session->error() + m_session->desktop().output().right(1500);
    // Set before the program starts. Only the first "=" splits, so "A=b=c" sets A to "b=c".
    for (const QString& entry : setup.environment)
        m_session->addEnvironment(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    return e2e::startProgram(*m_install, *m_session, data);
}

QString Fixture::startMainWindow(const QByteArray& data, const Setup& setup)
{
    // A failed start returns here, without waiting for a window.
    if (QString failed = startProgram(data, setup); !failed.isEmpty())
        return failed;
    return waitForMainWindow(*m_session, m_main, m_client);
}

} // namespace e2e
