#include "Runtime/ChangeKey.h"

#include <algorithm>
#include <cstddef>

#include <QCryptographicHash>
#include <QStringList>

namespace mossbridge {

namespace {

// Up to this many records a key spells them out, so that a failure of a small change reads clearly in a debugger;
// beyond it the records are named by a digest.
constexpr std::size_t kSpelledOut = 64;

QString kindName(RecordKind kind) {
    const std::string_view name = rawValue(kind);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// Appends the records of one kind, sorted and each once.
void appendRecords(QString& key, RecordKind kind, std::vector<RecordID>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const QString kindText = kindName(kind);
    if (ids.size() <= kSpelledOut) {
        for (const RecordID& id : ids) key += '|' + kindText + ':' + QString::fromStdString(id.text());
        return;
    }
    // A UUID is digested as its sixteen bytes (spelling out thousands of them would cost the window), a text id as
    // its bytes after a mark and its length, so that no two lists of ids digest alike.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const RecordID& id : ids) {
        if (id.isUUID()) {
            const auto& bytes = id.uuid().bytes;
            digest.addData(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        } else {
            const std::string& text = id.plainText();
            const QByteArray length = "\xff" + QByteArray::number(qulonglong(text.size())) + ':';
            digest.addData(length);
            digest.addData(QByteArrayView(text.data(), qsizetype(text.size())));
        }
    }
    key += '|' + kindText + ':' + QString::number(ids.size()) + ':' +
           QString::fromLatin1(digest.result().toHex());
}

// Never in a part: parts are built from kinds, names and ids.
constexpr QChar kPartSeparator(0x1E);

QString opening(const QString& change) {
    return change.isEmpty() ? QStringLiteral("the change") : change;
}

}  // namespace

QString changeKey(const QString& change, RecordKind kind, std::vector<RecordID> ids) {
    QString key = opening(change);
    appendRecords(key, kind, ids);
    return key;
}

QString changeKey(const QString& change, RecordKind kind, const std::vector<UUID>& ids) {
    return changeKey(change, kind, std::vector<RecordID>(ids.begin(), ids.end()));
}

QString changeKey(const QString& change, RecordKind kind, const UUID& id) {
    return changeKey(change, kind, std::vector<RecordID>{RecordID(id)});
}

QString changeKey(const QString& change, const LedgerDelta& delta) {
    QString key = opening(change);
    for (const auto* marks : {&delta.changed, &delta.deleted}) {
        for (const auto& [kind, ids] : *marks) {
            if (kind == RecordKind::change) continue;
            std::vector<RecordID> sorted(ids.begin(), ids.end());
            appendRecords(key, kind, sorted);
        }
        key += QStringLiteral("|/");
    }
    return key;
}

QString changeKeyOfParts(std::vector<QString> parts) {
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    if (parts.empty()) return opening({});
    QString key = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) key += kPartSeparator + parts[i];
    return key;
}

QString settingKey(const QString& setting) {
    return changeKey("setting " + setting, RecordKind::settings,
                     std::vector<RecordID>{RecordID::forKind(RecordKind::settings, kSettingsRecordID)});
}

QString reportNotesKey(const std::vector<DataNote::Acknowledgement>& answers) {
    using Case = DataNote::Acknowledgement::Case;
    std::vector<QString> parts;
    for (const DataNote::Acknowledgement& answer : answers) {
        switch (answer.which()) {
            case Case::upToDate:
                parts.push_back(changeKey(QStringLiteral("report note up to date"), RecordKind::account,
                                          *answer.accountID()));
                break;
            case Case::historyStart:
                parts.push_back(changeKey(QStringLiteral("report note history start"), RecordKind::account,
                                          *answer.accountID()));
                break;
            case Case::rarelyUsed:
                parts.push_back(changeKey(QStringLiteral("report note rarely used"), RecordKind::account,
                                          *answer.accountID()));
                break;
            case Case::dismiss:
                parts.push_back(settingKey("hidden note " + QString::fromStdString(answer.key())));
                break;
        }
    }
    return changeKeyOfParts(std::move(parts));
}

}  // namespace mossbridge
