#include "SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(lcSettings, "tavrin.platform.settings")

namespace {

std::atomic<SettingsStore*> s_instance{nullptr};

const QString Base64Key = QStringLiteral("base64");

bool looksLikeBytes(const QJsonObject& object)
{
    return object.size() == 1 && object.begin().key() == Base64Key && object.begin().value().isString();
}

// Strict is for values handed to the store: a map that would read back as bytes is refused. Lenient is for
// values already held, including such a map kept from a file whose base64 did not decode.
enum class Mode { Strict, Lenient };

std::optional<QJsonValue> toJson(const QVariant& value, Mode mode)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QJsonValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QJsonValue(qint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        return QJsonValue(number);
    }
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::QByteArray:
        return QJsonValue(QJsonObject{{Base64Key, QString::fromLatin1(value.toByteArray().toBase64())}});
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList()) {
            const auto json = toJson(element, mode);
            if (!json)
                return std::nullopt;
            array.append(*json);
        }
        return QJsonValue(array);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const auto json = toJson(it.value(), mode);
            if (!json)
                return std::nullopt;
            object.insert(it.key(), *json);
        }
        if (mode == Mode::Strict && looksLikeBytes(object))
            return std::nullopt;
        return QJsonValue(object);
    }
    default:
        return std::nullopt;
    }
}

QVariant fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double: {
        const QVariant number = json.toVariant(); // LongLong when the text was a whole number
        if (number.typeId() == QMetaType::LongLong)
            return number;
        // A whole double is written without a fraction and reads back as an integer: hold it as one now.
        const double value = json.toDouble();
        constexpr double exactLimit = 9007199254740992.0; // 2^53
        if (std::trunc(value) == value && std::abs(value) <= exactLimit)
            return qint64(value);
        return value;
    }
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : json.toArray())
            list.append(fromJson(element));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        if (looksLikeBytes(object)) {
            auto decoded = QByteArray::fromBase64Encoding(object.begin().value().toString().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return *decoded;
            // Not valid base64 (edited by hand): keep it as it is rather than lose it.
        }
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// Types that read back from the file exactly as they are held; the history's megabytes of bytes pass
// through here on every recorded download, so they skip the trip through JSON and base64.
bool isPlainType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

// The value as it will read back after a restart; nullopt when the file cannot hold it.
std::optional<QVariant> canonical(const QVariant& value)
{
    if (isPlainType(value))
        return value;
    const auto json = toJson(value, Mode::Strict);
    if (!json)
        return std::nullopt;
    return fromJson(*json);
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.metaType() == b.metaType() && isPlainType(a))
        return a == b;
    return a.metaType() == b.metaType() && toJson(a, Mode::Lenient) == toJson(b, Mode::Lenient);
}

} // namespace

SettingsStore::SettingsStore(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_saveTimer(this)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(SaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &SettingsStore::flush);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SettingsStore::flush);
    load();
}

SettingsStore::~SettingsStore()
{
    SettingsStore* self = this;
    s_instance.compare_exchange_strong(self, nullptr);
    flush();
}

SettingsStore* SettingsStore::instance() { return s_instance.load(); }
void SettingsStore::setInstance(SettingsStore* store) { s_instance.store(store); }

void SettingsStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        return setAside(QStringLiteral("it could not be read (%1)").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return setAside(QStringLiteral("it could not be read (%1)").arg(file.errorString()));
    file.close();

    if (bytes.trimmed().isEmpty())
        return setAside(QStringLiteral("it is empty"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return setAside(QStringLiteral("it is not valid JSON (%1 at byte %2)")
                            .arg(parseError.errorString())
                            .arg(parseError.offset));
    if (!document.isObject())
        return setAside(QStringLiteral("it does not hold a JSON object"));

    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        QVariant value = fromJson(it.value());
        if (value.isValid()) // a null means "no value"
            m_values.insert(it.key(), std::move(value));
    }
}

// A file we cannot read is never overwritten: it is renamed to a free "<file>.corrupt[.N]" name first, and
// if even that fails the store keeps its hands off the file for the whole session.
void SettingsStore::setAside(const QString& reason)
{
    QString keptAs;
    for (int n = 1; n <= 1000 && keptAs.isEmpty(); ++n) {
        const QString candidate = m_filePath + QStringLiteral(".corrupt")
                                  + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (QFile::rename(m_filePath, candidate)) // never replaces an existing file
            keptAs = candidate;
        else if (!QFileInfo::exists(candidate))
            break; // failed for another reason than a taken name
    }
    if (keptAs.isEmpty()) {
        m_saveBlocked = true;
        m_loadProblem = QStringLiteral("The settings file “%1” could not be loaded because %2. It could not be "
                                       "moved aside, so it is left untouched and changes to the settings will "
                                       "not be saved until it is fixed or removed.")
                            .arg(m_filePath, reason);
    } else {
        m_loadProblem = QStringLiteral("The settings file “%1” could not be loaded because %2. It was kept as "
                                       "“%3” and the settings start empty.")
                            .arg(m_filePath, reason, keptAs);
    }
    qCWarning(lcSettings).noquote() << m_loadProblem;
}

void SettingsStore::registerDefaults(const QVariantMap& defaults)
{
    QStringList changed;
    {
        QWriteLocker locker(&m_lock);
        for (auto it = defaults.begin(); it != defaults.end(); ++it) {
            const auto value = canonical(it.value());
            if (!value) {
                qCWarning(lcSettings) << "Default for" << it.key() << "has a type the settings file cannot hold:"
                                      << it.value().metaType().name();
                continue;
            }
            if (!m_values.contains(it.key()) && !sameValue(m_defaults.value(it.key()), *value))
                changed.append(it.key());
            if (value->isValid())
                m_defaults.insert(it.key(), *value);
            else
                m_defaults.remove(it.key());
        }
    }
    for (const QString& key : std::as_const(changed))
        emit valueChanged(key);
}

QVariant SettingsStore::value(const QString& key) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_values.constFind(key);
    return it != m_values.cend() ? *it : m_defaults.value(key);
}

bool SettingsStore::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        remove(key);
        return true;
    }
    const auto stored = canonical(value);
    if (!stored) {
        qCWarning(lcSettings) << "Not storing" << key << "- the settings file cannot hold a"
                              << value.metaType().name() << value;
        return false;
    }
    bool changed = false;
    {
        QWriteLocker locker(&m_lock);
        const auto it = m_values.constFind(key);
        const bool wasSet = it != m_values.cend();
        if (wasSet && sameValue(*it, *stored))
            return true;
        changed = !sameValue(wasSet ? *it : m_defaults.value(key), *stored);
        m_values.insert(key, *stored);
        ++m_changeCount;
    }
    scheduleSave();
    if (changed)
        emit valueChanged(key);
    return true;
}

void SettingsStore::remove(const QString& key)
{
    bool changed = false;
    {
        QWriteLocker locker(&m_lock);
        const auto it = m_values.constFind(key);
        if (it == m_values.cend())
            return;
        changed = !sameValue(*it, m_defaults.value(key));
        m_values.erase(it);
        ++m_changeCount;
    }
    scheduleSave();
    if (changed)
        emit valueChanged(key);
}

bool SettingsStore::contains(const QString& key) const
{
    QReadLocker locker(&m_lock);
    return m_values.contains(key);
}

QString SettingsStore::stringValue(const QString& key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toString();
    default:
        return {};
    }
}

QByteArray SettingsStore::bytesValue(const QString& key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QStringList SettingsStore::stringListValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantList)
        return {};
    QStringList strings;
    for (const QVariant& element : v.toList()) {
        if (element.typeId() != QMetaType::QString)
            return {};
        strings.append(element.toString());
    }
    return strings;
}

// The timer lives on the store's thread; a change made on another thread asks that thread to start it.
void SettingsStore::scheduleSave()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &SettingsStore::scheduleSave, Qt::QueuedConnection);
        return;
    }
    // Started once per burst, not restarted on every change, so a steady stream of changes still saves.
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
}

bool SettingsStore::flush()
{
    QMutexLocker saveLocker(&m_saveMutex);
    QJsonObject object;
    quint64 changeCount = 0;
    {
        QReadLocker locker(&m_lock);
        changeCount = m_changeCount;
        if (changeCount == m_savedCount)
            return true;
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            object.insert(it.key(), toJson(it.value(), Mode::Lenient).value_or(QJsonValue::Null));
    }
    if (m_saveBlocked) {
        qCWarning(lcSettings).noquote() << "Settings not saved:" << m_loadProblem;
        emit saveFailed(m_loadProblem);
        return false;
    }
    QString error;
    QString reason;
    if (!AppPaths::ensurePrivateDirectory(QFileInfo(m_filePath).absolutePath(), &error, &reason)
        || !AppPaths::writeFileAtomically(m_filePath, QJsonDocument(object).toJson(QJsonDocument::Indented),
                                          &error, &reason)) {
        qCWarning(lcSettings).noquote() << "Settings not saved:" << error;
        emit saveFailed(reason);
        return false;
    }
    m_savedCount = changeCount;
    emit saved();
    return true;
}
