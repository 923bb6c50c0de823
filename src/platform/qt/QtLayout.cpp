// Dialog units, fonts, texts and images for the Qt widgets.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <cstdlib>

#include "platform/qt/QtPeers.h"
#include "platform/toolkit/HVXDialog.h"
#include "res/Bitmaps.h"
#include "res/Pictures.h"

namespace qm::qt {

namespace {

// The template fonts name the dialog framework's logical faces; this system
// shows them in the desktop's own sans-serif face at the template's size.
bool IsLogicalFace(const std::string& name) {
    // An empty name counts as logical too, so a template without a font name keeps the
    // application's family. The comparison is case-sensitive; any other spelling reaches QFont as
    // a real family name.
    return name.empty() || name == "MS Shell Dlg" || name == "MS Shell Dlg 2" || name == "MS Sans Serif";
}

struct BaseUnits {
    int x;  // average character width, pixels
    int y;  // character height, pixels
};

// The dialog base units of a font: the average width of the Latin letters
// and the font's height, as the dialog framework measures them.
BaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics fm(font);
    static const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Dividing the width of 52 letters by 26 gives twice the average; adding 1 and halving rounds
    // it. A width of 390 gives 15, then 8.
    const int avg = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
    return {std::max(avg, 1), std::max(fm.height(), 1)};
}

// Computes value * base / divisor to the nearest integer, with halves going away from zero:
// Scale(50, 7, 4) is 352 / 4 = 88, and Scale(-50, 7, 4) is -88. The product is formed in 64 bits
// so that it cannot overflow int.
int Scale(int value, int base, int divisor) {
    // Rounded like MulDiv, also for negative offsets.
    const long long n = static_cast<long long>(value) * base;
    return static_cast<int>(n >= 0 ? (n + divisor / 2) / divisor : -((-n + divisor / 2) / divisor));
}

QStringList ImageDirs() {
    QStringList dirs;
    // The order of the list is the search priority, so the environment variable overrides the
    // installed pictures. An empty value is skipped, since QDir takes an empty path as the current
    // directory.
    if (const char* env = std::getenv("QM_IMAGE_DIR"); env && *env) dirs << QString::fromLocal8Bit(env);
    const QString exeDir = QCoreApplication::applicationDirPath();
    dirs << exeDir + "/../share/quillmark/pictures" << exeDir + "/pictures";
#ifdef QM_RES_SOURCE_DIR
    dirs << QStringLiteral(QM_RES_SOURCE_DIR "/pictures") << QStringLiteral(QM_RES_SOURCE_DIR "/images");
#endif
    return dirs;
}

// The directory outranks the extension: a .png in an earlier directory is taken before an .svg in
// a later one. The result is a null string when no directory has the file.
QString FindImageFile(const char* name) {
    for (const QString& dir : ImageDirs())
        for (const char* ext : {".svg", ".png"}) {
            const QString path = QDir(dir).filePath(QString::fromUtf8(name) + ext);
            if (QFile::exists(path)) return path;
        }
    return {};
}

}  // namespace

QFont DialogFont(const HVXDialog& dialog) {
    QFont font = QApplication::font();
    const DialogTemplate* tpl = dialog.GetTemplate();
    if (!tpl) return font;
    if (!IsLogicalFace(tpl->fontName)) font.setFamily(QString::fromStdString(tpl->fontName));
    if (tpl->fontSize > 0) font.setPointSize(tpl->fontSize);
    return font;
}

// Horizontal units are quarters of the average character width, vertical ones eighths of the
// character height. The four edges are scaled, not the size, so two controls that share an edge in
// the template still share it in pixels.
CRect DialogUnitsToPixels(const CRect& dlu, const HVXDialog& dialog) {
    const BaseUnits b = BaseUnitsOf(DialogFont(dialog));
    return CRect(Scale(dlu.left, b.x, 4), Scale(dlu.top, b.y, 8), Scale(dlu.right, b.x, 4),
                 Scale(dlu.bottom, b.y, 8));
}

QColor ToQColor(COLORREF c) {
    return QColor(static_cast<int>(GetRValue(c)), static_cast<int>(GetGValue(c)),
                  static_cast<int>(GetBValue(c)));
}

QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text) {
    return text.toUtf8().toStdString();
}

// Removes the mnemonic markers for widgets that would show them literally: "&File" becomes "File",
// "A && B" becomes "A & B", and a lone trailing ampersand is dropped.
QString PlainText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return ToQString(out);
}

// Returns a null pixmap when the id is unknown, no file is found, or the file cannot be read. An
// empty size asks for the size recorded in the resource.
QPixmap ImagePixmap(unsigned id, bool icon, QSize size, bool map, COLORREF from, COLORREF to) {
    const ImageResource* res = FindImage(id, icon ? eImageKind::Icon : eImageKind::Bitmap);
    if (!res) return {};
    if (size.isEmpty()) size = QSize(res->width, res->height);
    QString file;
    if (const char* art =
            PictureFileName(static_cast<int>(id), icon ? eImageKind::Icon : eImageKind::Bitmap)) {
        for (const QString& dir : ImageDirs())
            if (QFile::exists(QDir(dir).filePath(QString::fromUtf8(art)))) {
                file = QDir(dir).filePath(QString::fromUtf8(art));
                break;
            }
    }
    // The resource's own name is tried only if the id has no picture file name or that file is in
    // none of the directories.
    if (file.isEmpty()) file = FindImageFile(res->name);
    if (file.isEmpty()) return {};
    QImage image;
    if (file.endsWith(".svg")) {
        QSvgRenderer svg(file);
        if (!svg.isValid()) return {};
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, so it must be cleared before the SVG is drawn
        // over it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
    } else {
        image = QImage(file).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (map) {
        // Only fully opaque pixels of exactly the source colour are replaced, so blended edges
        // keep theirs. Both branches above end in the same 32-bit premultiplied format, in which
        // an opaque pixel is stored as its plain colour and can be compared directly.
        const QRgb f = ToQColor(from).rgb(), t = ToQColor(to).rgb();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] | 0xFF000000u) == f && qAlpha(line[x]) == 255) line[x] = t;
        }
    }
    return QPixmap::fromImage(image);
}

}  // namespace qm::qt
