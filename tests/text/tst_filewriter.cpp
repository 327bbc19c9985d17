#include "common/filebytes.h"
#include "text/filewriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using Mode = FileWriter::Mode;

namespace {

// A tmpfs of `size` bytes at `folder`, mounted for the test's lifetime. Only root may mount; the
// cases that need one skip otherwise.
class SmallMount final {
public:
    SmallMount(const QString &folder, const QString &options) : m_folder(folder) {
        if (::geteuid() != 0)
            return;
        m_mounted =
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               options, QStringLiteral("tmpfs"), folder}) == 0;
    }
    ~SmallMount() {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    SmallMount(const SmallMount &) = delete;
    SmallMount &operator=(const SmallMount &) = delete;

    bool mounted() const { return m_mounted; }
    bool remountReadOnly() {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder}) ==
               0;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

bool put(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class FileWriterTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesExactBytes_data();
    void writesExactBytes();
    void failuresAreReported_data();
    void failuresAreReported();
    void readOnlyFile_data();
    void readOnlyFile();
    void fullDisk_data();
    void fullDisk();
    void produced_data();
    void produced();
};

static void addModes() {
    QTest::addColumn<Mode>("mode");
    QTest::newRow("in place") << Mode::InPlace;
    QTest::newRow("atomic") << Mode::Atomic;
}

void FileWriterTest::writesExactBytes_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray binary("a\0b\r\n\xff\r", 7);
    for (const auto &[name, mode] :
         {std::pair{"in place", Mode::InPlace}, {"atomic", Mode::Atomic}}) {
        QTest::addRow("%s, new file", name) << mode << QByteArray() << binary;
        QTest::addRow("%s, longer file cut to size", name)
            << mode << QByteArray(4096, 'x') << binary;
        QTest::addRow("%s, empty content", name) << mode << QByteArray("old") << QByteArray();
    }
}

void FileWriterTest::writesExactBytes() {
    QFETCH(Mode, mode);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.htm"));
    if (!before.isEmpty())
        QVERIFY(put(path, before));
    QString error = QStringLiteral("untouched");
    QVERIFY(FileWriter::write(path, bytes, &error, mode));
    QCOMPARE(error, QStringLiteral("untouched"));
    QCOMPARE(readFile(path), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("out.htm")});
}

void FileWriterTest::failuresAreReported_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("kept");
    for (const auto &[name, mode] :
         {std::pair{"in place", Mode::InPlace}, {"atomic", Mode::Atomic}}) {
        QTest::addRow("%s, missing folder", name)
            << mode << QStringLiteral("no/such/folder/out.txt") << QByteArray("<missing>");
        QTest::addRow("%s, a folder under the name", name)
            << mode << QStringLiteral("folder") << QByteArray("<missing>");
    }
    // The writer in place cannot tell /dev/full from a disk that filled up under it.
    QTest::newRow("in place, device without room")
        << Mode::InPlace << QStringLiteral("/dev/full") << QByteArray();
    QTest::newRow("atomic, a device is not replaced")
        << Mode::Atomic << QStringLiteral("/dev/full") << QByteArray();
}

void FileWriterTest::failuresAreReported() {
    QFETCH(Mode, mode);
    QFETCH(QString, name);
    QFETCH(QByteArray, kept);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString path = QDir::isAbsolutePath(name) ? name : dir.filePath(name);
    if (path == QLatin1String("/dev/full") && !QFile::exists(path))
        QSKIP("no /dev/full here");
    QString error;
    QVERIFY(!FileWriter::write(path, QByteArray(8192, 'x'), &error, mode));
    QVERIFY2(!error.isEmpty(), "a failure names its reason");
    if (!path.startsWith(QLatin1String("/dev/")))
        QCOMPARE(readFile(path), kept);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void FileWriterTest::readOnlyFile_data() {
    addModes();
}

void FileWriterTest::readOnlyFile() {
    QFETCH(Mode, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    QVERIFY(put(path, "old content"));
    // Root writes through permission bits, so as root the file sits on a read-only mount.
    SmallMount mount(dir.path(), QStringLiteral("size=64k"));
    if (::geteuid() == 0) {
        if (!mount.mounted())
            QSKIP("cannot mount a tmpfs here");
        QVERIFY(put(path, "old content"));
        QVERIFY(mount.remountReadOnly());
    } else {
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    QString error;
    QVERIFY(!FileWriter::write(path, "new", &error, mode));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(path), QByteArray("old content"));
    if (::geteuid() != 0)
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
}

void FileWriterTest::fullDisk_data() {
    addModes();
}

void FileWriterTest::fullDisk() {
    QFETCH(Mode, mode);
    QTemporaryDir dir;
    SmallMount mount(dir.path(), QStringLiteral("size=16k"));
    if (!mount.mounted())
        QSKIP("cannot mount a small tmpfs here (needs root)");
    const QString path = dir.filePath(QStringLiteral("big.htm"));
    QVERIFY(put(path, "old content"));
    QString error;
    QVERIFY(!FileWriter::write(path, QByteArray(256 * 1024, 'x'), &error, mode));
    QVERIFY(!error.isEmpty());
    // The atomic writer leaves the old file whole and no temporary file behind.
    if (mode == Mode::Atomic) {
        QCOMPARE(readFile(path), QByteArray("old content"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("big.htm")});
    }
}

void FileWriterTest::produced_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("producerFails");
    QTest::addColumn<QByteArray>("after");
    for (const auto &[name, mode] :
         {std::pair{"in place", Mode::InPlace}, {"atomic", Mode::Atomic}}) {
        QTest::addRow("%s, whole", name) << mode << false << QByteArray("a\0b\r\nc", 6);
        QTest::addRow("%s, producer fails", name)
            << mode << true
            << (mode == Mode::Atomic ? QByteArray("old content") : QByteArray("a\0b", 3));
    }
}

// Bytes handed over piece by piece while they are made; a producer that fails fails the write.
void FileWriterTest::produced() {
    QFETCH(Mode, mode);
    QFETCH(bool, producerFails);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.har"));
    QVERIFY(put(path, "old content"));
    const auto produce = [producerFails](QIODevice &file) {
        if (file.write(QByteArray("a\0b", 3)) != 3)
            return false;
        return !producerFails && file.write("\r\nc") == 3;
    };
    QString error;
    QCOMPARE(FileWriter::write(path, produce, &error, mode), !producerFails);
    QCOMPARE(error.isEmpty(), !producerFails);
    QCOMPARE(readFile(path), after);
}

QTEST_GUILESS_MAIN(FileWriterTest)
#include "tst_filewriter.moc"
