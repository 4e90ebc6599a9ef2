#pragma once
#include <QString>

// The per-user folder of the programs: the user's roaming application-data
// folder followed by "KORU/". Always ends in a separator.
QString ComputeAppDataFolder();

// Private folder for per-user secrets (the key that protects koru.ini values).
QString UserSecretFolder();
