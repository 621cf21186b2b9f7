#pragma once

// The user's data is for the user alone: folders 0700, files 0600. New files get these modes
// from the process's file mode mask, so that nothing is ever readable by others, not even
// between its creation and a later chmod; files made before that (by an earlier version, or
// copied in) are tightened at start.

#include <QString>
#include <QStringList>

namespace vovedi {

// From now on, files and folders this process creates are readable by the user alone.
void restrictNewFileModes();

// Makes the folder 0700 and everything beneath it 0700 (folders) or 0600 (files); symbolic
// links are not followed. A folder that does not exist is left so. Returns a line for each
// entry whose mode could not be changed.
QStringList makePrivate(const QString &folder);

} // namespace vovedi
