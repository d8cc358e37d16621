// Build-time maker of the program's resources: paints the bitmaps, cursors,
// icon and title picture, synthesises the sound cues, and writes them with a
// Qt resource collection file that names each one by kind and name.
//
// usage: velmora_resource_maker OUTPUT_FOLDER

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <turbojpeg.h>

#include "platform/resource_list.h"
#include "tools/resource_maker/sound_synthesis.h"
#include "tools/resource_maker/painting.h"

namespace {

// Replaces an existing file. Succeeds only if the file opens and the number of bytes accepted
// equals size, so a short write counts as a failure.
bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(data), size) == static_cast<qint64>(size);
}

bool writeJpeg(const QImage& picture, const std::string& path)
{
    // TJPF_RGB expects three packed bytes per pixel in this order, whatever format the picture
    // came in.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
    // A null buffer lets TurboJPEG allocate one of the right size, which then has to be released
    // with tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The handle is tested first, so no call is made without one. The row length comes from
    // bytesPerLine because QImage pads rows to four bytes: 101 pixels take 303 bytes, but a row
    // takes 304.
    if (!encoder || tjCompress2(encoder.get(), rgb.constBits(), rgb.width(), rgb.bytesPerLine(), rgb.height(),
                                TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0) != 0)
        return false;
    const bool written = writeFile(path, jpeg, size);
    tjFree(jpeg);
    return written;
}

struct Entry {
    std::string alias; // kind/name as the program asks for it
    // Relative to the output folder, because the collection file is written there too and its
    // paths are resolved from its own place.
    std::string file;
};

} // namespace

// Returns 0 on success, 1 if anything could not be made and 2 for a wrong number of arguments, so
// a build step can stop on failure.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora_resource_maker OUTPUT_FOLDER\n");
        return 2;
    }
    // Qt sees only the program name, not the folder. It keeps a reference to this count, so the
    // variable must outlive app.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv); // fonts for the texts of the pictures
    const std::string folder = std::string(argv[1]) + "/";
    std::vector<Entry> entries;
    // Stays false after the first failure. The && chains then skip the later writes, and a single
    // test at the end is enough.
    bool ok = true;
    auto savePng = [&](const QImage& image, const std::string& alias, const std::string& file) {
        // A null image means that a listed name has no drawing, which fails the whole run.
        ok = ok && !image.isNull() && image.save(QString::fromStdString(folder + file), "PNG");
        entries.push_back({alias, file});
    };

    for (const BitmapResource& bitmap : kBitmaps)
        savePng(paintBitmap(bitmap.name, bitmap.width, bitmap.height), std::string("bitmap/") + bitmap.name,
                std::string("bitmap_") + bitmap.name + ".png");
    for (const CursorResource& cursor : kCursors)
        savePng(paintCursor(cursor.name), std::string("cursor/") + cursor.name,
                std::string("cursor_") + cursor.name + ".png");
    savePng(paintIcon(), std::string("icon/") + kIconName, std::string("icon_") + kIconName + ".png");
    // The desktop's copies of the icon, one per size of the icon theme; not compiled in.
    for (int size : kThemeIconSizes) {
        // These are saved without savePng, so they get no entry in the collection.
        const std::string file = std::string("theme_icon_") + std::to_string(size) + ".png";
        ok = ok && paintIcon(size).save(QString::fromStdString(folder + file), "PNG");
        const std::string nadirixFile = std::string("nadirix_theme_icon_") + std::to_string(size) + ".png";
        ok = ok && paintNadirixIcon(size).save(QString::fromStdString(folder + nadirixFile), "PNG");
    }

    const std::string title = std::string("jpeg_") + kTitleName + ".jpg";
    ok = ok && writeJpeg(paintTitle(kTitleWidth, kTitleHeight), folder + title);
    entries.push_back({std::string("jpeg/") + kTitleName, title});

    for (const SoundResource& sound : kSounds) {
        const std::vector<uint8_t> wave = synthesiseCue(sound.name);
        const std::string file = std::string(sound.type) + "_" + sound.name + ".wav";
        // An empty wave means that the listed name has no cue.
        ok = ok && !wave.empty() && writeFile(folder + file, wave.data(), wave.size());
        entries.push_back({std::string(sound.type) + "/" + sound.name, file});
    }

    // The prefix and the alias form the resource path: bitmap/left is reached as
    // :/res/bitmap/left.
    std::string collection = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/res\">\n";
    for (const Entry& entry : entries)
        collection += "  <file alias=\"" + entry.alias + "\">" + entry.file + "</file>\n";
    collection += "</qresource>\n</RCC>\n";
    // Written last, so a new collection appears only when every file it names was written.
    ok = ok && writeFile(folder + "velmora.qrc", reinterpret_cast<const uint8_t*>(collection.data()), collection.size());
    if (!ok) {
        std::fprintf(stderr, "velmora_resource_maker: could not make the resources in %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
