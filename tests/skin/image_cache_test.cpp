/*
 * Exercises picture lookup, the parsing of image attributes and the drawing of what was parsed.
 * Pictures are made in memory, encoded as PNG and put into a package, so the cache has to decode
 * them like files. Colour and size serve as identity: a test tells from them which picture came
 * back. The drawing tests paint onto a transparent image, where alpha 0 marks a pixel that was not
 * touched.
 */
#include "skin/toolkit/image_cache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "skin_test_support.h"

namespace {

using skin::ImageCache;
using skin::SkinPackage;

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so without the fill the colour checks would read
    // random values.
    image.fill(colour);
    return image;
}

// PNG is lossless, so the exact colour survives the way through the package and can be compared
// for equality. The buffer has to be open for writing before the image is saved into it.
std::string png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// One pixel stands for the whole picture, which holds only for pictures of a single colour. A null
// picture gives an invalid colour that equals none of the expected ones.
QColor colourOf(const QPixmap& picture) {
    return picture.toImage().pixelColor(0, 0);
}

TEST(ImageCache, RegisteredPicturesComeBeforePackageFiles) {
    const auto package = SkinPackage::fromFiles({{"skin/a.png", png(filled({4, 4}, Qt::red))}});
    // Registered before and after the file was first loaded.
    for (const bool loadFirst : {false, true}) {
        SCOPED_TRACE(loadFirst ? "file loaded first" : "registered first");
        ImageCache cache(package);
        // In this round the red file has already been looked up, so add() has to win over a result
        // the cache may be holding.
        if (loadFirst) {
            EXPECT_EQ(colourOf(cache.pixmap("skin/a.png")), QColor(Qt::red));
        }
        QPixmap blue(2, 2);
        blue.fill(Qt::blue);
        // Registered with a capital letter and a backslash but looked up in the plain form, so
        // add() has to treat names the way the lookup does.
        cache.add("Skin\\A.png", blue);
        EXPECT_EQ(colourOf(cache.pixmap("skin/a.png")), QColor(Qt::blue));
        // The file is 4x4 and the registered picture 2x2, so it comes back at its own size, not
        // scaled to that of the file it replaces.
        EXPECT_EQ(cache.pixmap("skin/a.png").size(), QSize(2, 2));
    }
}

TEST(ImageCache, FindsPackageFilesUnderAnySpellingAndNothingElse) {
    const auto package = SkinPackage::fromFiles(
        {{"skin/a.png", png(filled({4, 3}, Qt::red))}, {"skin/broken.png", "not a picture"}});
    ImageCache cache(package);
    for (const char* name : {"skin/a.png", "SKIN\\A.PNG", "./skin/a.png"}) {
        EXPECT_EQ(cache.pixmap(name).size(), QSize(4, 3)) << name;
        EXPECT_TRUE(cache.contains(name)) << name;
    }
    // The broken file is in the package but does not decode, and it counts as not contained:
    // contains() speaks of usable pictures, not of package entries.
    for (const char* name : {"skin/missing.png", "skin/broken.png", ""}) {
        EXPECT_TRUE(cache.pixmap(name).isNull()) << name;
        EXPECT_FALSE(cache.contains(name)) << name;
    }
    // A picture registered under a once-missing name is found from then on.
    QPixmap green(1, 1);
    green.fill(Qt::green);
    cache.add("skin/missing.png", green);
    EXPECT_TRUE(cache.contains("skin/missing.png"));
}

TEST(ImageCache, HighDensityScreensPreferTheDoubleSizedVariant) {
    const auto package = SkinPackage::fromFiles({{"a.png", png(filled({4, 4}, Qt::red))},
                                                 {"a@2x.png", png(filled({8, 8}, Qt::blue))},
                                                 {"only1x.png", png(filled({4, 4}, Qt::green))}});
    const struct {
        qreal ratio;
        const char* name;
        QColor colour;
        qreal pictureRatio;
    } cases[] = {
        {1, "a.png", Qt::red, 1},
        {2, "a.png", Qt::blue, 2},
        {2, "only1x.png", Qt::green, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageCache cache(package);
        // Set before the first lookup, as the ratio decides which file is picked.
        cache.setDevicePixelRatio(c.ratio);
        const QPixmap picture = cache.pixmap(c.name);
        EXPECT_EQ(colourOf(picture), c.colour);
        // The fallback keeps ratio 1 even on a screen of ratio 2; marking it as 2 would halve its
        // size on screen.
        EXPECT_EQ(picture.devicePixelRatio(), c.pictureRatio);
        // Either way it covers the same logical area.
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(4, 4));
    }
}

TEST(ImageAttribute, PlainNamesAndTheQuotedForm) {
    const auto plain = skin::parseImageAttribute("  skin\\bg.png ");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->file, "skin\\bg.png");
    EXPECT_FALSE(plain->source || plain->dest);
    EXPECT_TRUE(plain->corner.isNull());

    const auto full = skin::parseImageAttribute(
        "file='skin\\checkbox.png' source='1,2,11,22' dest='0,4,16,20' corner='3,0,3,0'");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->file, "skin\\checkbox.png");
    EXPECT_EQ(full->source, QRect(1, 2, 10, 20));  // l,t,r,b: right and bottom excluded
    // The width is 16 - 0 and the height 20 - 4, so both are 16.
    EXPECT_EQ(full->dest, QRect(0, 4, 16, 16));
    EXPECT_EQ(full->corner, QMargins(3, 0, 3, 0));

    // Key names ignore case and may have spaces around the equals sign. An unreadable dest is
    // dropped on its own and leaves the file usable.
    const auto spaced = skin::parseImageAttribute("FILE = 'a.png'  dest='bad'");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->file, "a.png");
    EXPECT_FALSE(spaced->dest);

    // The file is the one required part: a source without it, or an empty file name, gives no
    // result at all.
    for (const char* none : {"", "   ", "source='0,0,1,1'", "file=''"})
        EXPECT_FALSE(skin::parseImageAttribute(none)) << none;
}

// Draws `picture` into a 40x40 transparent image.
QImage drawn(const QPixmap& picture, const QString& image) {
    QImage target(40, 40, QImage::Format_ARGB32);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    const auto parsed = skin::parseImageAttribute(image);
    // Text that does not parse leaves the target fully transparent.
    if (parsed) skin::drawImage(painter, target.rect(), picture, *parsed);
    return target;
}

TEST(DrawImage, DestSourceAndCornersPlaceThePicture) {
    // A 10x10 picture: a blue 2 pixel frame around red.
    QImage framed = filled({10, 10}, Qt::blue);
    // Pixels 2 to 7 in both directions turn red, a 6x6 centre with 2 pixels of blue left on each
    // side.
    for (int y = 2; y < 8; ++y) {
        for (int x = 2; x < 8; ++x) framed.setPixelColor(x, y, Qt::red);
    }
    const QPixmap picture = QPixmap::fromImage(framed);

    // The picture is doubled into the 20x20 area from 10 to 30. Target pixel 20 is 10 into that
    // area, which is source pixel 5 and red; 5 and 35 lie outside it.
    const QImage placed = drawn(picture, "file='p.png' dest='10,10,30,30'");
    EXPECT_EQ(placed.pixelColor(5, 5).alpha(), 0);
    EXPECT_EQ(placed.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(placed.pixelColor(35, 35).alpha(), 0);

    // Stretched four times without corners the frame is 8 pixels wide...
    EXPECT_EQ(drawn(picture, "p.png").pixelColor(5, 5), QColor(Qt::blue));
    // ...with them it stays 2 pixels wide.
    const QImage cornered = drawn(picture, "file='p.png' corner='2,2,2,2'");
    EXPECT_EQ(cornered.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(cornered.pixelColor(0, 20), QColor(Qt::blue));
    EXPECT_EQ(cornered.pixelColor(39, 39), QColor(Qt::blue));
    // The same point was blue without corners. With them it lies beyond the 2 pixel edge, in the
    // stretched red middle.
    EXPECT_EQ(cornered.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(cornered.pixelColor(34, 20), QColor(Qt::red));

    // The source part: the frame's top-left blue corner only.
    EXPECT_EQ(drawn(picture, "file='p.png' source='0,0,2,2'").pixelColor(10, 10), QColor(Qt::blue));

    // A missing picture draws nothing.
    const QImage nothing = drawn(QPixmap(), "missing.png");
    // Compares the whole image, so a single painted pixel anywhere would fail.
    EXPECT_EQ(nothing, [] {
        QImage empty(40, 40, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        return empty;
    }());
}

}  // namespace
