#pragma once

// Why an export or an import did not happen, as one or two sentences the user can read.

#include <QString>

#include <stdexcept>

namespace vovedi::data {

class DataError : public std::runtime_error {
public:
    enum class Kind {
        failed, // a file could not be read or written
        damaged, // the export file is not one, or not whole
        newerVersion, // made by a newer version of Vovedi
        folderHoldsData, // an import without merging into a folder that has data
    };

    DataError(Kind kind, const QString &message) : std::runtime_error(message.toStdString()), m_kind(kind) { }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }

private:
    Kind m_kind;
};

} // namespace vovedi::data
