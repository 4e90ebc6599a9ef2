#include "AppData.h"

#include <QDir>
#include <QStandardPaths>

QString ComputeAppDataFolder()
{
    // XDG_CONFIG_HOME is the roaming per-user configuration folder on Linux;
    // on Windows the same call gives the roaming AppData folder.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("KORU/");
}

QString UserSecretFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("KORU-keys/");
}
