// Build-time maker of the help documents: a Markdown source laid out by Qt's
// text document and printed to an A4 PDF. Pictures named in the source are
// found beside it and scaled down to the width of the text.
//
// usage: velmora_pdf_maker SOURCE.md OUTPUT.pdf

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

namespace {

constexpr int kResolution = 300;    // dots per inch of the PDF's layout
constexpr double kMarginMm = 18.0;
constexpr int kBodyPointSize = 10;
constexpr double kLayoutDpi = 96.0;

// Pictures wider than the text are scaled to its width, keeping their aspect.
void fitPictures(QTextDocument& document, double textWidth)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (!part.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = part.charFormat().toImageFormat();
            const QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
            const QImage image = picture.value<QImage>();
            if (image.isNull() || image.width() <= textWidth)
                continue;
            format.setWidth(textWidth);
            format.setHeight(textWidth * image.height() / image.width());
            QTextCursor cursor(&document);
            cursor.setPosition(part.position());
            cursor.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora_pdf_maker SOURCE.md OUTPUT.pdf\n");
        return 2;
    }
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv); // fonts for the layout
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "velmora_pdf_maker: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(source.readAll());

    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setResolution(kResolution);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                  QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    pdf.setTitle(QFileInfo(source).completeBaseName());
    pdf.setCreator("Velmora");

    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + "/"));
    QFont font("DejaVu Sans");
    font.setPointSize(kBodyPointSize);
    document.setDefaultFont(font);
    document.setMarkdown(markdown);
    // The layout works in pixels of a 96 dpi screen; printing scales it to the page.
    const QSizeF page = pdf.pageLayout().paintRect(QPageLayout::Inch).size() * kLayoutDpi;
    document.setPageSize(page);
    fitPictures(document, page.width() - 2 * document.documentMargin());
    document.print(&pdf);
    return QFileInfo(QString::fromLocal8Bit(argv[2])).size() > 0 ? 0 : 1;
}
