/*
 * Checks the rendering side by what can be asked without a window: which renderers a camera sees,
 * their world boxes, projection, shake, materials, meshes, textures, particles and lines. The
 * tests build objects in the shared Runtime, or write small asset files to a folder of their own
 * and point Assets at it, and then ask the components. Visibility, shake and particles change with
 * Runtime::frame, so those tests depend on when it is called, while world boxes have to be right
 * whenever they are asked for. The fixture empties the Runtime and the log before each of its
 * tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Png.h"
#include "platform/render/Texture.h"
#include "platform/services/Platform.h"

namespace tobbin {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::get().reset();
        Log::clear();
        Platform::setScreenSize(1280, 720);
    }
    void TearDown() override {
        Runtime::get().reset();
        // Tests that give Assets a folder delete it when they end, so the root must not stay on it
        // for the next test.
        Assets::setRoot(std::nullopt);
    }
    static Camera& camera(const char* name, vec3 at, vec3 euler) {
        GameObject& o = Runtime::get().createObject(name);
        o.transform().setPosition(at);
        o.transform().setEulerAngles(euler);
        return o.addComponent<Camera>();
    }
    static MeshRenderer& box(const char* name, vec3 at) {
        GameObject& o = Runtime::get().createObject(name);
        o.transform().setPosition(at);
        o.addComponent<MeshFilter>().setMesh(Mesh::primitive("Cube"));
        return o.addComponent<MeshRenderer>();
    }
};

TEST_F(RenderTest, VisibilityToAnyCameraIsWorkedOutWithoutAWindow) {
    Camera& front = camera("Front", vec3(0), vec3(0));
    MeshRenderer& ahead = box("Ahead", {0, 0, 10});
    MeshRenderer& behind = box("Behind", {0, 0, -10});
    MeshRenderer& aside = box("Aside", {40, 0, 10});
    // The view reaches 30 degrees up from the camera's axis, so at z = 10 its top is at 5.77. The
    // centre of the box is 0.4 above that and its half size is 0.5, so a check of centres alone
    // would miss it.
    MeshRenderer& edge = box("Edge", {0, 10 * std::tan(30 * kDeg2Rad) + 0.4f, 10});  // pokes 0.1 into the top
    MeshRenderer& far = box("Far", {0, 0, 1500});
    MeshRenderer& off = box("Off", {0, 0, 12});
    off.setEnabled(false);
    Runtime::get().frame(kFrame);
    EXPECT_TRUE(ahead.isVisible());
    EXPECT_FALSE(behind.isVisible());
    EXPECT_FALSE(aside.isVisible());
    EXPECT_TRUE(edge.isVisible());
    EXPECT_FALSE(far.isVisible()) << "beyond the far plane";
    EXPECT_FALSE(off.isVisible()) << "a disabled renderer is seen by nobody";

    // A second camera looking back sees the box behind: visible to any camera counts.
    Camera& back = camera("Back", vec3(0), vec3(0, 180, 0));
    Runtime::get().frame(kFrame);
    EXPECT_TRUE(behind.isVisible());
    EXPECT_TRUE(ahead.isVisible());
    // One camera is switched off itself, the other through its object; neither may count any more.
    back.setEnabled(false);
    front.gameObject().setActive(false);
    Runtime::get().frame(kFrame);
    EXPECT_FALSE(ahead.isVisible()) << "no camera, nothing seen";
    EXPECT_FALSE(behind.isVisible());
}

// Visibility answers for the last render step, whenever it is asked: what moved since counts
// from the next step, and a renderer switched on since has not been seen.
TEST_F(RenderTest, VisibilityAnswersForTheLastRenderStepWhenAsked) {
    Camera& cam = camera("Front", vec3(0), vec3(0));
    MeshRenderer& ahead = box("Ahead", {0, 0, 10});
    Runtime::get().frame(kFrame);
    cam.transform().setEulerAngles({0, 180, 0});  // turned away after the step
    EXPECT_TRUE(ahead.isVisible()) << "first asked after the camera turned: still the step's view";
    // It stands inside the view the last step used, and still counts as unseen because it was not
    // there when the step ran.
    MeshRenderer& late = box("Late", {0, 0, 12});
    EXPECT_FALSE(late.isVisible()) << "switched on after the step";
    Runtime::get().frame(kFrame);
    EXPECT_FALSE(ahead.isVisible());
    EXPECT_FALSE(late.isVisible());
    cam.transform().setEulerAngles({0, 0, 0});
    Runtime::get().frame(kFrame);
    EXPECT_TRUE(late.isVisible());
    cam.cullingMask = ~(1 << 3);
    late.gameObject().setLayer(3);
    Runtime::get().frame(kFrame);
    EXPECT_FALSE(late.isVisible()) << "a layer the camera leaves out";
    EXPECT_TRUE(ahead.isVisible());
}

// The box of a standing renderer is kept; whatever it is made from changing makes a new one.
TEST_F(RenderTest, ARenderersBoxFollowsItsParentsItsMeshAndItsFilter) {
    GameObject& carrier = Runtime::get().createObject("Carrier");
    MeshRenderer& r = box("Box", {0, 0, 0});
    r.gameObject().setParent(&carrier);
    // Asks for the box directly. Except after the filter is destroyed, no frame runs between a
    // change and the question, so each change has to be noticed at the moment of asking.
    auto maxX = [&] { return r.worldBounds().max.x; };
    EXPECT_NEAR(maxX(), 0.5f, 1e-5f);
    carrier.transform().setPosition({10, 0, 0});
    EXPECT_NEAR(maxX(), 10.5f, 1e-5f) << "the parent moved";
    carrier.transform().setLocalScale(vec3(2));
    EXPECT_NEAR(maxX(), 11.0f, 1e-5f) << "the parent grew";

    auto* filter = r.getComponent<MeshFilter>();
    auto mesh = std::make_shared<Mesh>("Built");
    mesh->setVertices({{0, 0, 0}, {3, 0, 0}, {0, 1, 0}});
    mesh->setTriangles({0, 1, 2});
    // The mesh reaches x = 3, which the parent's scale doubles and its position moves by 10: 10 +
    // 2 * 3 = 16.
    filter->setMesh(mesh);
    EXPECT_NEAR(maxX(), 16.0f, 1e-5f) << "a new mesh";
    // The filter still holds the same mesh pointer, so comparing pointers would miss this. The box
    // has to follow the contents of the mesh, to 10 + 2 * 4 = 18.
    mesh->setVertices({{0, 0, 0}, {4, 0, 0}, {0, 1, 0}});
    EXPECT_NEAR(maxX(), 18.0f, 1e-5f) << "the mesh's vertices changed";

    destroy(*filter);
    Runtime::get().frame(kFrame);
    EXPECT_TRUE(r.worldBounds().empty()) << "no filter, nothing drawn";
    r.gameObject().addComponent<MeshFilter>().setMesh(Mesh::primitive("Cube"));
    EXPECT_NEAR(maxX(), 11.0f, 1e-5f) << "a new filter";
}

TEST_F(RenderTest, TheMainCameraProjectsLikeTheGameExpects) {
    // Made first, but without the tag: it must lose to the tagged camera and be taken once that
    // one is disabled.
    Camera& other = camera("Other", vec3(0), vec3(0, 90, 0));
    Camera& main = camera("Main", vec3(0, 2, 0), vec3(0));
    main.gameObject().setTag("MainCamera");
    EXPECT_EQ(Camera::main(), &main);
    vec3 v = main.worldToViewportPoint({0, 2, 5});
    EXPECT_NEAR(v.x, 0.5f, 1e-5f);
    EXPECT_NEAR(v.y, 0.5f, 1e-5f);
    // x and y are fractions of the view, while z is the distance along the camera's axis in world
    // units, so it turns negative behind the camera.
    EXPECT_NEAR(v.z, 5.0f, 1e-4f);
    EXPECT_GT(main.worldToViewportPoint({1, 2, 5}).x, 0.5f) << "+x is to the right";
    EXPECT_GT(main.worldToViewportPoint({0, 3, 5}).y, 0.5f) << "+y is up";
    EXPECT_LT(main.worldToViewportPoint({0, 2, -5}).z, 0.0f) << "behind the camera";
    Ray r = main.viewportPointToRay({0.5f, 0.5f});
    EXPECT_NEAR(glm::dot(r.direction, vec3(0, 0, 1)), 1.0f, 1e-5f);
    main.setEnabled(false);
    EXPECT_EQ(Camera::main(), &other);
}

TEST_F(RenderTest, AShakeMovesThePictureForItsDurationAndLeavesTheCameraWhereItIs) {
    Camera& cam = camera("Main", vec3(0, 2, -5), vec3(10, 0, 0));
    cam.shake(0.4f, 0.5f);
    Runtime::get().frame(kFrame);
    EXPECT_GT(glm::length(cam.shakeOffset()), 0.0f);
    EXPECT_EQ(cam.transform().position(), vec3(0, 2, -5)) << "aiming code reads a steady camera";
    float early = 0.0f, late = 0.0f;
    // The largest offset in each window of 12 frames is compared, since a single sample of a shake
    // may happen to be near zero. The windows end after 13 and 25 frames, about 0.22 and 0.42 s.
    for (int i = 0; i < 12; ++i) {
        Runtime::get().frame(kFrame);
        early = std::max(early, glm::length(cam.shakeOffset()));
    }
    for (int i = 0; i < 12; ++i) {
        Runtime::get().frame(kFrame);
        late = std::max(late, glm::length(cam.shakeOffset()));
    }
    EXPECT_LT(late, early) << "the jolt fades";
    for (int i = 0; i < 10; ++i)
        Runtime::get().frame(kFrame);
    // By now 35 frames have run, 0.58 s, which is longer than either argument of shake. The offset
    // has to be exactly zero, not just small.
    EXPECT_EQ(cam.shakeOffset(), vec3(0.0f)) << "over after its duration";
}

TEST_F(RenderTest, GameCodeChangesOnlyItsRenderersOwnMaterial) {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // folders.
    auto dir = std::filesystem::temp_directory_path() / ("tobbin-material-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "materials");
    std::ofstream(dir / "materials" / "Road.json")
        << R"({"color": [0.3, 0.3, 0.3, 1], "mainTexture": "Checker"})";
    std::ofstream(dir / "scenes" / "Two.json") << R"({"objects": [
      {"name": "A", "components": [{"type": "MeshFilter", "mesh": "Quad"}, {"type": "MeshRenderer", "material": "Road"}]},
      {"name": "B", "components": [{"type": "MeshFilter", "mesh": "Quad"}, {"type": "MeshRenderer", "material": "Road"}]}]})";
    Assets::setRoot(dir);
    ASSERT_TRUE(Runtime::get().loadScene("Two"));
    auto* a = Runtime::get().scene().find("A")->getComponent<MeshRenderer>();
    auto* b = Runtime::get().scene().find("B")->getComponent<MeshRenderer>();
    EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial()) << "one asset, shared";
    // material() gives this renderer a material of its own before the change, so b and the shared
    // asset keep their offset of 0.
    a->material().setTextureOffset("_MainTex", {-0.5f, -0.25f});
    EXPECT_EQ(a->currentMaterial().getTextureOffset("_MainTex"), vec2(-0.5f, -0.25f));
    EXPECT_EQ(b->currentMaterial().getTextureOffset("_MainTex"), vec2(0.0f));
    EXPECT_EQ(a->sharedMaterial()->mainTextureOffset, vec2(0.0f));
    std::filesystem::remove_all(dir);
}

TEST_F(RenderTest, PrimitivesFaceOutwardsWithClockwiseTriangles) {
    for (const char* name : {"Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad"}) {
        auto mesh = Mesh::primitive(name);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_TRUE(mesh->valid()) << name;
        const auto& v = mesh->vertices();
        const auto& n = mesh->normals();
        const auto& t = mesh->triangles();
        int wrong = 0, degenerate = 0;
        for (size_t i = 0; i < t.size(); i += 3) {
            vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
            // Clockwise seen from the front, in a left-handed world: (b - a) x (c - a) faces out.
            vec3 face = glm::cross(b - a, c - a);
            // The length of the cross product is twice the area of the triangle. One that has
            // collapsed to a line or a point faces nowhere, so it is counted and not judged.
            if (glm::length(face) < 1e-7f) {
                ++degenerate;
                continue;
            }
            // Only the sign matters, so neither vector is made unit length. The three normals are
            // added so that a triangle on a curved surface is judged by all its corners together.
            if (glm::dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) <= 0.0f) ++wrong;
            vec3 centroid = (a + b + c) / 3.0f;
            // The faces of a solid shape centred on the origin look away from it, so face and
            // centroid must point the same way. Plane and Quad have no inside, and their centroids
            // lie in their own plane, where the sign would be rounding noise.
            if (glm::length(centroid) > 1e-4f && glm::dot(face, centroid) < 0.0f &&
                std::string(name) != "Plane" && std::string(name) != "Quad") {
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << name;
        // About a tenth of the triangles may be collapsed: with 12 triangles the limit is 12 / 10
        // + 1 = 2, so one passes and two do not.
        EXPECT_LT(degenerate, static_cast<int>(t.size() / 3 / 10) + 1) << name;
    }
    EXPECT_EQ(Mesh::primitive("Cube")->bounds().max, vec3(0.5f));
    EXPECT_EQ(Mesh::primitive("Cylinder")->bounds().max.y, 1.0f);
}

TEST_F(RenderTest, BadDataIsReportedWithItsPlaceAndTheSceneStillLoads) {
    auto dir = std::filesystem::temp_directory_path() / ("tobbin-baddata-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "Bad.json") << R"({"objects": [
      {"name": "Lamp", "components": [{"type": "Light", "range": -3}]},
      {"name": "Rope", "components": [{"type": "LineRenderer", "endWidth": -0.5}]},
      {"name": "Crate", "components": [{"type": "MeshFilter", "mesh": "Crate"},
                                       {"type": "MeshRenderer", "material": {"mainTexture": "Wood"}}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Title", "components": [{"type": "Text", "text": "Hi", "fontSize": -4}]},
        {"name": "Icon", "components": [{"type": "RectTransform", "sizeDelta": [-20, 30]},
                                        {"type": "Image", "sprite": "NoSuchIcon"}]}]}]})";
    Assets::setRoot(dir);
    ASSERT_TRUE(Runtime::get().loadScene("Bad"));
    Runtime::get().frame(kFrame);
    // Each is a piece of a message. A nested object is named by its path, as in Canvas/Title, so
    // that objects of the same name under different parents can be told apart.
    const char* expected[] = {
        "object 'Crate', component 'MeshFilter', field 'mesh': no mesh 'Crate'",
        "object 'Crate', component 'MeshRenderer', field 'material.mainTexture': no texture 'Wood'",
        "scenes/Bad.json: object 'Canvas/Title', component 'Text', field 'fontSize': -4 is not a font size",
        "object 'Canvas/Icon', component 'Image', field 'sprite': no texture 'NoSuchIcon'",
        "object 'Canvas/Icon', component 'RectTransform', field 'sizeDelta'",
        "object 'Lamp', component 'Light', field 'range': -3 is below 0",
        "object 'Rope', component 'LineRenderer', field 'endWidth': -0.5 is below 0",
    };
    for (const char* e : expected)
        EXPECT_TRUE(Log::contains(e)) << e;
    std::filesystem::remove_all(dir);
}

// The city's textures are PNG files: one is found by its name and read on first use, one that
// is damaged is drawn from a white pixel with an error naming the file, and a PNG beside a TGA
// of the same name is the one taken.
TEST_F(RenderTest, TexturesAreReadFromPngFilesFirstAndADamagedOneIsNamed) {
    auto dir = std::filesystem::temp_directory_path() / ("tobbin-pngtex-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "textures");
    RgbaImage picture{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 40}};
    ASSERT_TRUE(writePng(dir / "textures" / "Tiles.png", picture));
    std::ofstream(dir / "textures" / "Tiles.tga") << "not looked at";
    std::vector<uint8_t> bytes = encodePng(picture);
    // A PNG ends with an end chunk of 12 bytes, so cutting 20 also takes 8 bytes from the chunk
    // before it, its checksum among them.
    bytes.resize(bytes.size() - 20);  // cut short
    std::ofstream(dir / "textures" / "Torn.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Assets::setRoot(dir);

    auto tiles = Texture::find("Tiles");
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->width(), 2);
    EXPECT_EQ(tiles->pixels(), picture.pixels);
    EXPECT_TRUE(tiles->repeat()) << "a material's picture tiles (and is drawn with mipmaps)";
    auto torn = Texture::find("Torn");
    ASSERT_TRUE(torn);
    // The damaged file still gives a texture, 1 by 1, so whoever asks for it gets something to
    // draw and not a null pointer.
    EXPECT_EQ(torn->width(), 1);
    EXPECT_TRUE(Log::contains("Torn.png")) << "the damaged file is named";
    std::filesystem::remove_all(dir);
}

// Mesh files are read by a quick reader of plain number lists, with the general reader behind it
// for everything else: both must give the same mesh, and a bad file the same kind of error.
TEST_F(RenderTest, MeshFilesReadTheSameWhicheverReaderTakesThem) {
    auto dir = std::filesystem::temp_directory_path() / ("tobbin-meshes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "meshes");
    struct Case {
        const char* name;
        const char* text;
        bool loads;
    };
    // The three that load spell the same mesh in different ways: 15E-1 is 1.5, and the escape in
    // the key is the letter i. The others fail each for its own reason: 5 numbers make no whole
    // vertices, index 3 is past three vertices numbered 0 to 2, and 1e999 is too large for a
    // double.
    const Case cases[] = {
        {"Plain", R"({"vertices":[0,0,0, 1,0,0, 0,0,1.5],"uv":[0,0,1,0,0,1],"triangles":[0,2,1]})", true},
        // Spaces, another key order, exponents and an escaped key: the general reader's part.
        {"Spaced", "{ \"triangles\" : [ 0 , 2 , 1 ] ,\n \"vertices\" : [ 0, 0, 0, 1e0, 0, 0, 0, 0, 15E-1 ],"
                   " \"uv\": [0,0,1,0,0,1] }", true},
        {"Escaped", R"({"vert\u0069ces":[0,0,0,1,0,0,0,0,1.5],"uv":[0,0,1,0,0,1],"triangles":[0,2.0,1]})", true},
        {"NoTriangles", R"({"vertices":[0,0,0,1,0,0,0,0,1]})", false},
        {"Ragged", R"({"vertices":[0,0,0,1,0],"triangles":[0,1,2]})", false},
        {"OutOfRange", R"({"vertices":[0,0,0,1,0,0,0,0,1],"triangles":[0,1,3]})", false},
        {"Negative", R"({"vertices":[0,0,0,1,0,0,0,0,1],"triangles":[0,-1,2]})", false},
        {"NotNumbers", R"({"vertices":[0,0,"x",1,0,0,0,0,1],"triangles":[0,1,2]})", false},
        {"Infinite", R"({"vertices":[0,0,1e999,1,0,0,0,0,1],"triangles":[0,1,2]})", false},
        {"Cut", R"({"vertices":[0,0,0,1,0,0,0,0,1],"triangles":[0,1,)", false},
    };
    for (const Case& c : cases)
        std::ofstream(dir / "meshes" / (std::string(c.name) + ".json")) << c.text;
    Assets::setRoot(dir);
    for (const Case& c : cases) {
        // Emptied for each case, so that a message found below belongs to this file and not to an
        // earlier one.
        Log::clear();
        auto mesh = Mesh::load(c.name);
        EXPECT_EQ(mesh != nullptr, c.loads) << c.name;
        if (!c.loads) {
            EXPECT_TRUE(Log::contains(std::string(c.name) + ".json: the mesh cannot be read")) << c.name;
            continue;
        }
        if (!mesh) continue;
        ASSERT_EQ(mesh->vertices().size(), 3u) << c.name;
        EXPECT_EQ(mesh->vertices()[2], vec3(0, 0, 1.5f)) << c.name;
        EXPECT_EQ(mesh->triangles(), (std::vector<uint32_t>{0, 2, 1})) << c.name;
        EXPECT_EQ(mesh->normals().size(), 3u) << c.name << ": normals made when the file has none";
    }
    std::filesystem::remove_all(dir);
}

TEST_F(RenderTest, ParticlesFollowTheEmissionRateAndStopEmittingOnStop) {
    GameObject& o = Runtime::get().createObject("Smoke");
    auto& p = o.addComponent<ParticleSystem>();
    p.emissionRate = 30.0f;
    // Far longer than the two seconds simulated, so no particle dies and the count is the number
    // emitted: 30 a second for 60 frames is 30, with 1 to spare for rounding in the summed frame
    // times.
    p.startLifetime = 10.0f;
    for (int i = 0; i < 60; ++i)
        Runtime::get().frame(kFrame);
    EXPECT_NEAR(p.particleCount(), 30, 1);
    p.stop();
    for (int i = 0; i < 60; ++i)
        Runtime::get().frame(kFrame);
    EXPECT_NEAR(p.particleCount(), 30, 1) << "living particles stay, none are added";
    p.emissionRate = 0.0f;
    p.play();
    // With a rate of 0 these five are the only new ones, and they count at once, without a frame:
    // 30 + 5 = 35.
    p.emit(5);
    EXPECT_NEAR(p.particleCount(), 35, 1);
}

TEST_F(RenderTest, ALineStripKeepsItsPointsWhenItGrows) {
    GameObject& o = Runtime::get().createObject("Rope");
    auto& line = o.addComponent<LineRenderer>();
    line.setPositionCount(2);
    line.setPosition(0, {0, 1, 0});
    line.setPosition(1, {0, 1, 5});
    line.setPositionCount(3);
    EXPECT_EQ(line.getPosition(1), vec3(0, 1, 5));
    // The new point starts as a copy of the last one and not at the origin, so a growing strip
    // shows no stray segment.
    EXPECT_EQ(line.getPosition(2), vec3(0, 1, 5));
    line.setWidth(0.1f, 0.25f);
    Bounds b = line.worldBounds();
    // The box reaches past the points by half the greater width: 5 + 0.25 / 2 = 5.125.
    EXPECT_NEAR(b.max.z, 5.125f, 1e-5f);
}

TEST(PngTest, WhatIsWrittenReadsBackAndADamagedFileIsRefused) {
    RgbaImage img;
    img.width = 300;  // more than one stored block of data
    img.height = 250;
    // The pixels come to 300 * 250 * 4 = 300000 bytes. A stored deflate block holds at most 65535,
    // so storing them would take five.
    for (int i = 0; i < img.width * img.height * 4; ++i)
        img.pixels.push_back(static_cast<uint8_t>(i * 7 + i / 1031));
    auto file =
        std::filesystem::temp_directory_path() / ("tobbin-png-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(writePng(file, img));
    auto back = readPng(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 300);
    EXPECT_EQ(back->height, 250);
    EXPECT_EQ(back->pixels, img.pixels);
    auto bytes = encodePng(img);
    // Flips a single bit in the middle and keeps the length, so the file still has its beginning
    // and its end, and only the contents tell that it is damaged.
    bytes[bytes.size() / 2] ^= 0x40;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_FALSE(readPng(file).has_value()) << "the checksum catches it";
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace tobbin
