// Build-time maker of the help documents: a Markdown source laid out by Qt's
// text document and printed to an A4 PDF, each page with the document's title
// and its page number at the foot. The PDF's title is the source's first
// heading. Pictures named in the source are found beside it and scaled down
// to the width of the text.
//
// usage: velmora_pdf_maker SOURCE.md OUTPUT.pdf

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kResolution = 300;    // dots per inch of the PDF's layout
constexpr double kMarginMm = 18.0;
constexpr int kBodyPointSize = 10;
constexpr double kLayoutDpi = 96.0;
constexpr double kPictureShareOfPage = 0.2; // tallest picture, as a share of the page's height
constexpr double kFooterHeight = 28.0;      // layout pixels kept at each page's foot
constexpr int kFooterPixelSize = 11; // layout pixels: 8 points

// Pictures wider than the text, or taller than a share of the page, are
// scaled down to fit, keeping their aspect.
void fitPictures(QTextDocument& document, double textWidth, double maxHeight)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (!part.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = part.charFormat().toImageFormat();
            const QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
            const QImage image = picture.value<QImage>();
            if (image.isNull())
                continue;
            const double scale = std::min({1.0, textWidth / image.width(), maxHeight / image.height()});
            if (scale >= 1.0)
                continue;
            format.setWidth(image.width() * scale);
            format.setHeight(image.height() * scale);
            QTextCursor cursor(&document);
            cursor.setPosition(part.position());
            cursor.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

// The text of the source's first "# " heading; the file's name without one.
QString documentTitle(const QString& markdown, const QString& fallback)
{
    for (const QString& line : markdown.split('\n'))
        if (line.startsWith("# "))
            return line.mid(2).trimmed();
    return fallback;
}

// Prints the laid-out document page by page, the title and "page N of M"
// in the foot of each.
void printWithFooters(QTextDocument& document, QPdfWriter& pdf, const QString& title, double scale)
{
    const QSizeF page = document.pageSize();
    QPainter painter(&pdf);
    QFont footerFont("DejaVu Sans");
    footerFont.setPixelSize(kFooterPixelSize);
    const int pages = document.pageCount();
    for (int index = 0; index < pages; ++index) {
        if (index > 0)
            pdf.newPage();
        painter.save();
        painter.scale(scale, scale);
        painter.save();
        painter.translate(0, -index * page.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, index * page.height(), page.width(), page.height());
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(footerFont);
        painter.setPen(QColor(90, 90, 90));
        const QRectF foot(0, page.height(), page.width(), kFooterHeight);
        painter.drawLine(QPointF(0, foot.top() + 6), QPointF(page.width(), foot.top() + 6));
        painter.drawText(foot.adjusted(0, 8, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
        painter.drawText(foot.adjusted(0, 8, 0, 0), Qt::AlignRight | Qt::AlignVCenter,
                         QString("page %1 of %2").arg(index + 1).arg(pages));
        painter.restore();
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
    const QString title = documentTitle(markdown, QFileInfo(source).completeBaseName());
    pdf.setTitle(title);
    pdf.setCreator("Velmora");

    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + "/"));
    QFont font("DejaVu Sans");
    font.setPointSize(kBodyPointSize);
    document.setDefaultFont(font);
    document.setMarkdown(markdown);
    // The layout works in pixels of a 96 dpi screen; printing scales it to the
    // page. The foot of each page is kept for the title and the page number.
    const QSizeF paint = pdf.pageLayout().paintRect(QPageLayout::Inch).size() * kLayoutDpi;
    const QSizeF page(paint.width(), paint.height() - kFooterHeight);
    document.setPageSize(page);
    fitPictures(document, page.width() - 2 * document.documentMargin(), page.height() * kPictureShareOfPage);
    printWithFooters(document, pdf, title, kResolution / kLayoutDpi);
    return QFileInfo(QString::fromLocal8Bit(argv[2])).size() > 0 ? 0 : 1;
}
