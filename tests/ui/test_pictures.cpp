// SPDX-License-Identifier: MIT
// The pictures the windows show come from raw pixels built into the
// program; they must be exactly what Qt decodes from the JPEG and ICO
// files that tools/make-images writes beside them.
#include "look/pictures.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString sourceImage(const QString& name)
{
    return (QString::fromUtf8(VELMORA_IMAGES_DIR) + u"/"_s) + name;
}

// The decoded file, cut to the top-left part a panel of that size shows.
QImage decoded(const QString& name, QSize shown)
{
    QImageReader reader(sourceImage(name));
    if (shown.isValid())
        reader.setClipRect(QRect(QPoint(), shown) & QRect(QPoint(), reader.size()));
    return reader.read();
}

QImage argb(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void pictures_data();
    void pictures();
    void windowIcon();
};

void TestPictures::pictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("shown"); // invalid: the whole picture
    QTest::addColumn<QSize>("size");

    QTest::newRow("texture, the part the top panel shows") << u"texture.jpg"_s << QSize(589, 146) << QSize(589, 146);
    QTest::newRow("texture, all of it") << u"texture.jpg"_s << QSize(753, 258) << QSize(753, 258);
    QTest::newRow("texture, a panel larger than it") << u"texture.jpg"_s << QSize(900, 200) << QSize(753, 200);
    QTest::newRow("logo") << u"logo.jpg"_s << QSize() << QSize(143, 79);
}

void TestPictures::pictures()
{
    QFETCH(QString, file);
    QFETCH(QSize, shown);
    QFETCH(QSize, size);

    const QImage want = decoded(file, shown);
    QVERIFY2(!want.isNull(), qPrintable(sourceImage(file)));
    QCOMPARE(want.size(), size);
    const QPixmap shownPixmap = file == u"logo.jpg"_s ? look::logo() : look::texture(shown);
    QCOMPARE(shownPixmap.size(), size);
    QCOMPARE(argb(shownPixmap), want.convertToFormat(QImage::Format_ARGB32));
}

void TestPictures::windowIcon()
{
    // What the window manager gets: every size in this order, each as ARGB.
    const QIcon want(sourceImage(u"helmet.ico"_s));
    const QIcon icon = look::windowIcon();
    QCOMPARE(icon.availableSizes(), want.availableSizes());
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
    for (const QSize& size : want.availableSizes()) {
        const QImage got = argb(icon.pixmap(size));
        QCOMPARE(got.size(), size);
        QCOMPARE(got, argb(want.pixmap(size)));
    }
}

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
