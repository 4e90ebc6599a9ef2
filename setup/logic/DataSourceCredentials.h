#pragma once
#include <QString>

// The password an ODBC data source keeps in its own definition (the
// "Password" attribute), empty when it keeps none.
//
// The connection always hands the driver a password attribute, and the
// PostgreSQL driver takes an empty one as the password itself instead of the
// data source's; so a run given no password reads the stored one and passes
// it on, which is what connecting "with the data source's own credentials"
// means.
QString DataSourcePassword(const QString& dataSource);
