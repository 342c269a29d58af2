/*
 * Builds Qt's argument list with the instance name inserted and registers the app id.
 */
#include "app/app_identity.h"

#include <QGuiApplication>

namespace app {
QtCommandLine::QtCommandLine(int argc, char** argv) {
    for (int index = 0; index < argc; ++index) {
        m_argv.push_back(argv[index]);
        if (index == 0) {
            m_argv.push_back(m_instanceOption.data());
            m_argv.push_back(m_instanceName.data());
        }
    }
    // Counted before the null terminator goes in: two program arguments give four here.
    m_argc = static_cast<int>(m_argv.size());
    m_argv.push_back(nullptr);
}

void nameApplication() {
    QCoreApplication::setApplicationName(kAppId);
    QGuiApplication::setDesktopFileName(kAppId);
}

}  // namespace app
