// Repaints into the window's 1280 x 1024 QImage surface through the Qt drawing device, each next to a floor
// timed in the same rounds:
// - the whole largest map in view, in each projection, against one QPainter::drawLines call with the same
//   segments (also shown: our own line loop over those segments alone, loop_ms; reading every edge,
//   read_edges_ms; and projecting both ends of every edge, project_ms);
// - the editor's start view, against the same drawLines floor;
// - the start view on the map copied 4 x 4 times, against the start view on the map itself: what the repaint
//   costs should follow what is on screen, not the size of the map (the copies laid toward +x and +y, and
//   toward -x and -y);
// - a camera key in the running editor (the key, the repaint, the flush to the window), against drawLines of
//   the segments of the views it shows;
// - one mouse-move step of a drag in the running editor with the whole map in view (erase, drag, redraw, the
//   flush to the window), against drawLines of the segments of the views it shows;
// - on the map itself and copied 16 and 64 times (made at run time and written to a scratch folder): the camera
//   key again, and File > Open in a fresh process (this binary started with --open FILE) from the command to the
//   first frame shown, against the read alone, with the process's memory after the Open and after 1 000 commands
//   against the file's size.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLine>
#include <QMainWindow>
#include <QPainter>
#include <QPen>
#include <QtTest>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_maps.h"
#include "config/configuration.h"
#include "document/map_writer.h"
#include "document/record_ops.h"
#include "editing/structural_edits.h"
#include "fresh_open.h"
#include "paired_rounds.h"
#include "platform/heap_reserve.h"
#include "platform/platform.h"
#include "platform/qt/line_raster.h"
#include "platform/qt/qimage_device.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "state/editor_state.h"
#include "state/editor_windows.h"
#include "view/pens.h"
#include "view/projection.h"
#include "view/scene_render.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1024;

// Keeps the device segments of a paint (lines and the sides of frames), so a floor can draw the same ones.
class SegmentDevice final : public zd::DrawingDevice {
public:
    std::vector<QLine> segments;
    void selectColorPen(zd::ColorRef) override {}
    void selectStockPen(zd::StockPen) override {}
    void selectHollowBrush() override {}
    void moveTo(int32_t x, int32_t y) override { at_ = QPoint(x, y); }
    void lineTo(int32_t x, int32_t y) override {
        segments.emplace_back(at_, QPoint(x, y));
        at_ = QPoint(x, y);
    }
    void ellipse(int32_t, int32_t, int32_t, int32_t) override {}
    void polyline(const zd::DevicePoint* points, int32_t count) override {
        for (int32_t i = 1; i < count; ++i)
            segments.emplace_back(QPoint(points[i - 1].x, points[i - 1].y), QPoint(points[i].x, points[i].y));
    }
    void setTextColor(zd::ColorRef) override {}
    void setTransparentBackground() override {}
    void textOut(int32_t, int32_t, const std::string&) override {}
    // The same area as the window, so the segments are the ones its paint draws.
    bool drawableArea(int32_t& width, int32_t& height) const override {
        width = kWidth;
        height = kHeight;
        return true;
    }

private:
    QPoint at_;
};

// A document with one view drawn into a window-sized surface whose view origin is its centre.
struct Scene {
    zd::MapDocument document;
    zd::DrawContext context;
    QImage surface{kWidth, kHeight, QImage::Format_RGB32};

    explicit Scene(zd::MapDocument source) : document(std::move(source)) {
        zd::setDrawOrigin(&context, kWidth / 2, kHeight / 2);
        zd::appendView(document);
        zd::setViewDrawContext(document, 0, &context);
    }
    zd::View& view() { return document.views[0]; }

    // The editor's repaint: the background, then the scene.
    void repaint() {
        surface.fill(Qt::black);
        zd::QImageDevice device(&surface);
        zd::beginDrawing(context, &device);
        zd::drawScene(document, 0);
    }
    std::vector<QLine> segments() {
        SegmentDevice device;
        zd::beginDrawing(context, &device);
        zd::drawScene(document, 0);
        return device.segments;
    }
};

// The floor: the same segments in one QPainter::drawLines call, on a cleared surface of the same size.
void drawLinesFloor(QImage& surface, const std::vector<QLine>& segments) {
    surface.fill(Qt::black);
    QPainter painter(&surface);
    painter.setPen(QPen(QColor(200, 200, 200), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawLines(segments.data(), static_cast<int>(segments.size()));
}

// The segments through our line loop alone, with nothing of the scene around it.
void lineLoopOnly(QImage& surface, const std::vector<QLine>& segments) {
    surface.fill(Qt::black);
    auto* pixels = reinterpret_cast<uint32_t*>(surface.bits());
    const qsizetype row = surface.bytesPerLine() / 4;
    for (const QLine& line : segments)
        zd::rasterLine(line.x1(), line.y1(), line.x2(), line.y2(), kWidth, kHeight,
                       [&](int32_t x, int32_t y) { pixels[y * row + x] = 0xFFC8C8C8u; });
}

// Reads both ends of every edge of every brush, as a paint of the whole map must.
void readEveryEdge(const zd::MapDocument& document) {
    double sum = 0;
    for (const zd::Entity& entity : document.entities)
        for (const zd::Brush& brush : entity.brushes)
            for (const zd::BrushEdge& edge : brush.edges) {
                zd::Vec3 start, end;
                if (zd::edgePoints(brush, edge, start, end)) sum += start.x + end.y;
            }
    benchmark::DoNotOptimize(sum);
}

// Projects both ends of every edge of every brush into the view's screen plane.
void projectEveryEdge(const zd::MapDocument& document, const zd::View& view) {
    zd::ViewProjector projector(view);
    double sum = 0;
    for (const zd::Entity& entity : document.entities)
        for (const zd::Brush& brush : entity.brushes)
            for (const zd::BrushEdge& edge : brush.edges) {
                zd::Vec3 start, end;
                if (!zd::edgePoints(brush, edge, start, end)) continue;
                double ax = 0, ay = 0, bx = 0, by = 0;
                projector.project(projector.toViewAxes(start), ax, ay);
                projector.project(projector.toViewAxes(end), bx, by);
                sum += ax + ay + bx + by;
            }
    benchmark::DoNotOptimize(sum);
}

bool mapMissing(benchmark::State& state) {
    if (!zd::bench::largestMapText().empty()) return false;
    state.SkipWithError("e3m4.map not found in ../shared/maps");
    return true;
}

void BM_RepaintWholeMap(benchmark::State& state) {
    if (mapMissing(state)) return;
    zd::createPens();
    Scene scene(zd::bench::parseText(zd::bench::largestMapText()));
    const int32_t projection = static_cast<int32_t>(state.range(0));
    zd::bench::frameWholeMap(scene.view(), zd::bench::boundsOf(scene.document), projection, kWidth, kHeight);
    const std::vector<QLine> segments = scene.segments();
    QImage floorSurface(kWidth, kHeight, QImage::Format_RGB32);
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] { scene.repaint(); });
        rounds.floor([&] { drawLinesFloor(floorSurface, segments); });
        rounds.reference("loop", [&] { lineLoopOnly(floorSurface, segments); });
        // What no paint of the whole map can avoid: reading every edge, and projecting both its ends.
        rounds.reference("read_edges", [&] { readEveryEdge(scene.document); });
        rounds.reference("project", [&] { projectEveryEdge(scene.document, scene.view()); });
    }
    rounds.report(state);
    state.counters["segments"] = static_cast<double>(segments.size());
    zd::deletePens();
}
BENCHMARK(BM_RepaintWholeMap)->ArgName("projection")->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RepaintStartView(benchmark::State& state) {
    if (mapMissing(state)) return;
    zd::createPens();
    Scene scene(zd::bench::parseText(zd::bench::largestMapText()));
    zd::bench::setStartView(scene.view());
    const std::vector<QLine> segments = scene.segments();
    QImage floorSurface(kWidth, kHeight, QImage::Format_RGB32);
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] { scene.repaint(); });
        rounds.floor([&] { drawLinesFloor(floorSurface, segments); });
    }
    rounds.report(state);
    state.counters["segments"] = static_cast<double>(segments.size());
    zd::deletePens();
}
BENCHMARK(BM_RepaintStartView)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The copies lie toward +x and +y (direction 1), right of and above the start view, or toward -x and -y
// (direction -1), left of and below it.
void BM_RepaintStartViewOnSixteenCopies(benchmark::State& state) {
    if (mapMissing(state)) return;
    zd::createPens();
    Scene single(zd::bench::parseText(zd::bench::largestMapText()));
    Scene grid(zd::bench::gridOfCopies(zd::bench::largestMapText(), 4, static_cast<int32_t>(state.range(0))));
    zd::bench::setStartView(single.view());
    zd::bench::setStartView(grid.view());
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] { grid.repaint(); });
        rounds.floor([&] { single.repaint(); });
    }
    rounds.report(state);
    int64_t faces = 0;
    for (const zd::Entity& entity : grid.document.entities)
        for (const zd::Brush& brush : entity.brushes) faces += brush.planeCount;
    state.counters["faces"] = static_cast<double>(faces);
    // What reaches the surface: the copies' share of the figure is what they put on screen.
    state.counters["segments"] = static_cast<double>(grid.segments().size());
    state.counters["single_segments"] = static_cast<double>(single.segments().size());
    zd::deletePens();
}
BENCHMARK(BM_RepaintStartViewOnSixteenCopies)->ArgName("direction")->Arg(1)->Arg(-1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The map copied 8 x 8 times toward +x and +y, made once for the rows that use it.
const zd::MapDocument& sixtyFourCopies() {
    static const zd::MapDocument made = zd::bench::gridOfCopies(zd::bench::largestMapText(), 8);
    return made;
}

// The start view on the map copied 8 x 8 times, against the start view on the map itself: through the
// figures' index the paint reads what lies in or near the view, not the map.
void BM_RepaintStartViewOnSixtyFourCopies(benchmark::State& state) {
    if (mapMissing(state)) return;
    zd::createPens();
    Scene single(zd::bench::parseText(zd::bench::largestMapText()));
    Scene grid(sixtyFourCopies());
    zd::bench::setStartView(single.view());
    zd::bench::setStartView(grid.view());
    // The first paint after an Open builds the index; the rows time the paints after it.
    single.repaint();
    grid.repaint();
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] { grid.repaint(); });
        rounds.floor([&] { single.repaint(); });
    }
    rounds.report(state);
    state.counters["segments"] = static_cast<double>(grid.segments().size());
    state.counters["single_segments"] = static_cast<double>(single.segments().size());
    zd::deletePens();
}
BENCHMARK(BM_RepaintStartViewOnSixtyFourCopies)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The whole of the map copied 8 x 8 times in view, in perspective, against the whole map itself framed the
// same way, its time multiplied by the ratio of the segments the two paints draw.
void BM_RepaintWholeMapOnSixtyFourCopies(benchmark::State& state) {
    if (mapMissing(state)) return;
    zd::createPens();
    Scene single(zd::bench::parseText(zd::bench::largestMapText()));
    Scene grid(sixtyFourCopies());
    zd::bench::frameWholeMap(single.view(), zd::bench::boundsOf(single.document), 3, kWidth, kHeight);
    zd::bench::frameWholeMap(grid.view(), zd::bench::boundsOf(grid.document), 3, kWidth, kHeight);
    single.repaint();
    grid.repaint();
    const double segments = static_cast<double>(grid.segments().size());
    const double singleSegments = static_cast<double>(single.segments().size());
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] { grid.repaint(); });
        rounds.floor([&] { single.repaint(); });
    }
    rounds.scaleFloor(segments / singleSegments);
    rounds.report(state);
    state.counters["segments"] = segments;
    state.counters["single_segments"] = singleSegments;
    zd::deletePens();
}
BENCHMARK(BM_RepaintWholeMapOnSixtyFourCopies)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The running editor on the Qt platform, its main window's client area 1280 x 1024, with the map open.
struct RunningEditor {
    zd::QtPlatform platform;
    QWidget* client = nullptr;

    bool start(const std::string& map, bool open = true) {
        zd::installPlatform(&platform);
        zd::resetEditorState();
        zd::resetConfiguration();
        if (!zd::startEditor(1, 0, zd::SW_SHOWNORMAL)) return false;
        QMainWindow* frame = platform.frame(zd::editor.mainWindow);
        client = platform.widget(zd::editor.mainWindow);
        if (frame == nullptr || client == nullptr) return false;
        for (int attempt = 0; attempt < 3 && client->size() != QSize(kWidth, kHeight); ++attempt) {
            frame->resize(frame->size() + QSize(kWidth, kHeight) - client->size());
            QApplication::processEvents();
        }
        if (!open) return client->size() == QSize(kWidth, kHeight);
        zd::MapDocument opened;
        if (!zd::readMapFile(map, opened).ok) return false;
        zd::destroyDocument(zd::editor.document);
        zd::editor.document = std::move(opened);
        zd::resetDocumentView();
        zd::repaintView();
        zd::UpdateWindow(zd::editor.mainWindow);
        QApplication::processEvents();
        return client->size() == QSize(kWidth, kHeight);
    }
    ~RunningEditor() {
        if (zd::editor.mainWindow != 0) zd::DestroyWindow(zd::editor.mainWindow);
        QApplication::processEvents();
        zd::installPlatform(nullptr);
    }

    // One camera key: the key's own repaint into the surface, then the window shows it.
    void cameraKey(Qt::Key key) {
        QTest::keyClick(client, key);
        client->repaint();
    }
    std::vector<QLine> segments() {
        SegmentDevice device;
        zd::beginDrawing(*zd::editor.viewDrawContext, &device);
        zd::drawScene(zd::editor.document, 0);
        return device.segments;
    }
};

void BM_CameraKey(benchmark::State& state) {
    if (mapMissing(state)) return;
    RunningEditor running;
    if (!running.start(zd::bench::kLargestMap)) {
        state.SkipWithError("the editor did not start with a 1280 x 1024 view");
        return;
    }
    // Page Up and Page Down in turn, so the camera moves 16 units into the screen and back.
    running.cameraKey(Qt::Key_PageUp);
    const std::vector<QLine> nearer = running.segments();
    running.cameraKey(Qt::Key_PageDown);
    const std::vector<QLine> back = running.segments();
    QImage floorSurface(kWidth, kHeight, QImage::Format_RGB32);
    zd::bench::PairedRounds rounds;
    bool in = true;
    for (auto _ : state) {
        rounds.figure([&] { running.cameraKey(in ? Qt::Key_PageUp : Qt::Key_PageDown); });
        rounds.floor([&] { drawLinesFloor(floorSurface, in ? nearer : back); });
        in = !in;
    }
    rounds.report(state);
    state.counters["camera_z"] = zd::editor.cameraZ;
}
BENCHMARK(BM_CameraKey)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The map copied side x side times, written once to a scratch folder; the map itself for side 1.
std::string scaledMapFile(int32_t side) {
    if (side == 1) return zd::bench::kLargestMap;
    static std::string path;
    static int32_t written = 0;
    if (written == side) return path;
    const std::filesystem::path& folder = zd::bench::scratchFolder("repaint-bench");
    if (!path.empty()) std::filesystem::remove(path);
    path = (folder / ("e3m4-" + std::to_string(side * side) + "x.map")).string();
    zd::writeMapFile(zd::bench::gridOfCopies(zd::bench::largestMapText(), side), path);
    written = side;
    return path;
}

// The camera key of BM_CameraKey on the map copied 1, 16 or 64 times, at the editor's start view.
void BM_CameraKeyOnCopies(benchmark::State& state) {
    if (mapMissing(state)) return;
    const auto side = static_cast<int32_t>(state.range(0));
    RunningEditor running;
    if (!running.start(scaledMapFile(side))) {
        state.SkipWithError("the editor did not start with a 1280 x 1024 view");
        return;
    }
    running.cameraKey(Qt::Key_PageUp);
    const std::vector<QLine> nearer = running.segments();
    running.cameraKey(Qt::Key_PageDown);
    const std::vector<QLine> back = running.segments();
    QImage floorSurface(kWidth, kHeight, QImage::Format_RGB32);
    zd::bench::PairedRounds rounds;
    bool in = true;
    for (auto _ : state) {
        rounds.figure([&] { running.cameraKey(in ? Qt::Key_PageUp : Qt::Key_PageDown); });
        rounds.floor([&] { drawLinesFloor(floorSurface, in ? nearer : back); });
        in = !in;
    }
    rounds.report(state);
    state.counters["copies"] = side * side;
    state.counters["segments"] = static_cast<double>(nearer.size());
}
BENCHMARK(BM_CameraKeyOnCopies)->ArgName("side")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(1.0);

std::string selfPath;

double residentMegabytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The fresh process of BM_OpenToFirstFrame: the editor started without a map, then File > Open's reading
// and first frame timed, its memory noted, 1 000 commands (Ctrl+Left and Ctrl+Right in turn on one brush) and
// its memory again, and last the read alone. Prints the four figures.
int openInFreshProcess(const char* path) {
    RunningEditor running;
    if (!running.start(path, false)) return 1;
    zd::SetFocus(zd::editor.mainWindow);
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    zd::openMapFile(path);
    QApplication::processEvents();
    const std::chrono::duration<double, std::milli> open = std::chrono::steady_clock::now() - start;
    if (zd::editor.document.entityCount == 0) return 1;
    const double afterOpen = residentMegabytes();
    zd::selectOnly(zd::editor.document, zd::KindBrush, 0, zd::editor.document.entities[0].brushCount / 2, 0);
    for (int32_t n = 0; n < 1000; ++n) QTest::keyClick(running.client, n % 2 == 0 ? Qt::Key_Left : Qt::Key_Right, Qt::ControlModifier);
    QApplication::processEvents();
    if (zd::editor.history.doneCount == 0) return 1;
    const double afterCommands = residentMegabytes();
    zd::MapDocument alone;
    const auto readStart = std::chrono::steady_clock::now();
    if (!zd::readMapFile(path, alone).ok) return 1;
    const std::chrono::duration<double, std::milli> read = std::chrono::steady_clock::now() - readStart;
    std::printf("%f %f %f %f\n", open.count(), read.count(), afterOpen, afterCommands);
    std::fflush(stdout);
    // The editor's own end (its copies, its history) is none of this row's business.
    std::_Exit(0);
}

void BM_OpenToFirstFrame(benchmark::State& state) {
    if (mapMissing(state)) return;
    const auto side = static_cast<int32_t>(state.range(0));
    const std::string map = scaledMapFile(side);
    double open = 1e30, read = 1e30, afterOpen = 1e30, afterCommands = 1e30;
    for (auto _ : state) {
        double figures[4];
        if (!zd::bench::runFreshOpen(selfPath, map, figures)) {
            state.SkipWithError("the fresh process could not open the map");
            return;
        }
        open = std::min(open, figures[0]);
        read = std::min(read, figures[1]);
        afterOpen = std::min(afterOpen, figures[2]);
        afterCommands = std::min(afterCommands, figures[3]);
    }
    const double fileMegabytes = static_cast<double>(std::filesystem::file_size(map)) / (1 << 20);
    state.counters["best_ms"] = open;
    state.counters["floor_ms"] = read;
    state.counters["x_floor"] = open / read;
    state.counters["file_mb"] = fileMegabytes;
    state.counters["open_mb"] = afterOpen;
    state.counters["open_x_file"] = afterOpen / fileMegabytes;
    state.counters["commands_mb"] = afterCommands;
    state.counters["commands_x_file"] = afterCommands / fileMegabytes;
    state.counters["copies"] = side * side;
}
BENCHMARK(BM_OpenToFirstFrame)->ArgName("side")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);

// One mouse-move step of a Ctrl-drag in the running editor, with the whole map framed (F) and one brush in
// the middle of the world selected: the step erases the selection, moves it and redraws the view, and the
// window shows it. The steps go back and forth between two points, so the brush moves there and back.
void BM_DragStep(benchmark::State& state) {
    if (mapMissing(state)) return;
    RunningEditor running;
    if (!running.start(zd::bench::kLargestMap)) {
        state.SkipWithError("the editor did not start with a 1280 x 1024 view");
        return;
    }
    zd::SetFocus(zd::editor.mainWindow);
    QApplication::processEvents();
    running.cameraKey(Qt::Key_F);
    const int32_t brush = zd::editor.document.entities[0].brushCount / 2;
    zd::selectOnly(zd::editor.document, zd::KindBrush, 0, brush, 0);
    running.client->repaint();
    const QPoint start(kWidth / 2, kHeight / 2);
    const QPoint there = start + QPoint(48, -32);
    const QPoint back = start + QPoint(96, -64);
    QTest::mousePress(running.client, Qt::LeftButton, Qt::ControlModifier, start);
    auto step = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), running.client->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(running.client, &move);
        running.client->repaint();
    };
    const zd::Vec3 before = zd::editor.document.entities[0].brushes[static_cast<size_t>(brush)].mins;
    step(there);
    const std::vector<QLine> atThere = running.segments();
    const zd::Vec3 moved = zd::editor.document.entities[0].brushes[static_cast<size_t>(brush)].mins;
    step(back);
    const std::vector<QLine> atBack = running.segments();
    if (zd::editor.dragActive != 2 || moved == before) {
        state.SkipWithError("the Ctrl-drag did not move the brush");
        QTest::mouseRelease(running.client, Qt::LeftButton, Qt::ControlModifier, back);
        return;
    }
    QImage floorSurface(kWidth, kHeight, QImage::Format_RGB32);
    zd::bench::PairedRounds rounds;
    bool toThere = true;
    for (auto _ : state) {
        rounds.figure([&] { step(toThere ? there : back); });
        rounds.floor([&] { drawLinesFloor(floorSurface, toThere ? atThere : atBack); });
        toThere = !toThere;
    }
    rounds.report(state);
    state.counters["segments"] = static_cast<double>(atThere.size());
    QTest::mouseRelease(running.client, Qt::LeftButton, Qt::ControlModifier, back);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // Without a display the windows live on Qt's offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    selfPath = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string(argv[0]);
    const bool freshOpen = argc == 3 && std::strcmp(argv[1], "--open") == 0;
    // The fresh process of the Open row starts as the editor does.
    if (freshOpen) {
        zd::restartWithLargePages(argv);
        zd::reserveDocumentHeap();
    }
    const std::string openPath = freshOpen ? argv[2] : "";
    if (freshOpen) argc = 1;
    // The fresh process starts as the editor does, its heap grown before anything is allocated: without it
    // the Open's read, which runs on a thread of its own, grows its heap a page at a time.
    if (freshOpen) zd::reserveDocumentHeap();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The editor reads zd.cfg from the folder it starts in. Every row starts in the repository's, so the
    // entity boxes it names are drawn wherever the benchmark is run from.
    QDir::setCurrent(QStringLiteral(ZD_SOURCE_DIR));
    zd::readConfigFile(zd::kConfigFileName);
    if (freshOpen) return openInFreshProcess(openPath.c_str());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
