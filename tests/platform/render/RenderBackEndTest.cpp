// The parts of the GL back end that are plain CPU work: instanced batching, the sun's shadow
// box, the choice of quality from the renderer string, and the frame description with a
// second camera in a corner of the screen. None of them needs a GL context.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/FrameDescription.h"
#include "platform/render/InstanceBatch.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/ShadowBox.h"
#include "platform/services/Platform.h"

namespace tobbin {
namespace {

using detail::Batches;
using detail::Cull;

bool anyMesh(const Mesh&) {
    return true;
}

// Keeps only the addresses of the mesh and the material, so both have to outlive the item. The
// place ends up in column 3 of the matrix, where the tests read it back.
DrawItem item(const Mesh& mesh, const Material& material, vec3 at = vec3(0.0f), bool receiveShadows = true) {
    DrawItem d;
    d.mesh = &mesh;
    d.material = &material;
    d.model = glm::translate(glm::mat4(1.0f), at);
    d.receiveShadows = receiveShadows;
    return d;
}

TEST(InstanceBatchTest, OnlyItemsThatDrawAlikeShareARun) {
    Mesh cube("cube"), sphere("sphere");
    // Those not copied from red differ from it in colour too. The first case shows that colour
    // does not split a run, so in the other cases the second difference has to be the cause.
    Material red, blue, shiny, textured, scaled, shifted, painted;
    red.color = {1, 0, 0, 1};
    blue.color = {0, 0, 1, 1};
    shiny.smoothness = 0.9f;
    textured.mainTexture.texture = Texture::create("checker", 1, 1, {255, 255, 255, 255});
    scaled.mainTextureScale = {2, 2};
    shifted.mainTextureOffset = {0.5f, 0};
    painted.vertexColors = true;
    Material additive = red, unlit = red, glowing = red;
    additive.blend = BlendMode::Additive;
    unlit.lit = false;
    glowing.emission = {1, 1, 0, 1};
    struct Case {
        const char* what;
        std::vector<DrawItem> items;
        std::vector<int> runCounts;
    };
    const Case cases[] = {
        {"colour alone goes with each instance", {item(cube, red), item(cube, blue, {2, 0, 0})}, {2}},
        {"another mesh", {item(cube, red), item(sphere, red)}, {1, 1}},
        {"another texture", {item(cube, red), item(cube, textured)}, {1, 1}},
        {"another texture scale", {item(cube, red), item(cube, scaled)}, {1, 1}},
        {"another texture offset", {item(cube, red), item(cube, shifted)}, {1, 1}},
        {"vertex colours", {item(cube, red), item(cube, painted)}, {1, 1}},
        {"another smoothness", {item(cube, red), item(cube, shiny)}, {1, 1}},
        {"another blend", {item(cube, red), item(cube, additive)}, {1, 1}},
        {"unlit", {item(cube, red), item(cube, unlit)}, {1, 1}},
        {"emission", {item(cube, red), item(cube, glowing)}, {1, 1}},
        {"shadows received or not", {item(cube, red), item(cube, red, {1, 0, 0}, false)}, {1, 1}},
        {"a run is broken, not regrouped", {item(cube, red), item(cube, shiny), item(cube, red)}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Batches b;
        detail::batchItems(c.items, false, anyMesh, b);
        std::vector<int> counts;
        for (auto& r : b.runs)
            counts.push_back(r.count);
        EXPECT_EQ(counts, c.runCounts);
        ASSERT_EQ(b.instances.size(), c.items.size() * detail::kInstanceFloats);
        // Each instance carries its own item's matrix and colour, in order.
        for (size_t i = 0; i < c.items.size(); ++i) {
            const float* inst = &b.instances[i * detail::kInstanceFloats];
            // Matrices lie column by column, so model[3][0], the x of the place, is float 3 * 4 +
            // 0 = 12. The colour follows the 16 floats of the matrix, with red at 16 and blue at
            // 18.
            EXPECT_EQ(inst[12], c.items[i].model[3][0]);
            EXPECT_EQ(inst[16], c.items[i].material->color.x);
            EXPECT_EQ(inst[18], c.items[i].material->color.z);
        }
    }
}

TEST(InstanceBatchTest, TransparentItemsMirroredItemsAndUndrawableMeshes) {
    Mesh cube("cube"), broken("broken");
    Material glass;
    glass.blend = BlendMode::Transparent;
    std::vector<DrawItem> items = {item(cube, glass), item(cube, glass), item(broken, glass)};
    Batches b;
    // The two glass items are alike and could share a run if they were opaque; with true each gets
    // its own, since blended surfaces have to keep their order. The broken mesh is told apart by
    // its address and must leave neither a run nor instance data.
    detail::batchItems(items, true, [&](const Mesh& m) { return &m != &broken; }, b);
    ASSERT_EQ(b.runs.size(), 2u) << "back to front one by one, and the broken mesh left out";
    EXPECT_EQ(b.instances.size(), 2 * detail::kInstanceFloats);

    Material plain, line;
    line.lit = false;
    DrawItem mirrored = item(cube, plain);
    // Scaling x by -1 turns the winding of the triangles round, so this item needs a run with
    // mirrored culling although its mesh and material are those of the plain one.
    mirrored.model = glm::scale(glm::mat4(1.0f), vec3(-1, 1, 1));
    DrawItem worldSpaceLine = item(cube, line);
    // The same Batches is used again: three runs afterwards, not five, show that the call replaces
    // what was there.
    detail::batchItems({item(cube, plain), mirrored, worldSpaceLine}, false, anyMesh, b);
    ASSERT_EQ(b.runs.size(), 3u);
    EXPECT_EQ(b.runs[0].cull, Cull::Back);
    EXPECT_EQ(b.runs[1].cull, Cull::BackMirrored);
    EXPECT_EQ(b.runs[2].cull, Cull::None);
}

TEST(InstanceBatchTest, ShadowCastersGroupByMeshWhateverTheirOrder) {
    Mesh a("a"), c("c");
    Material red, blue;
    std::vector<DrawItem> items = {item(a, red), item(c, blue), item(a, blue, {3, 0, 0}), item(c, red)};
    std::vector<const DrawItem*> casters;
    // By reference, so that the pointers lead into items and not to a copy that ends with each
    // pass; items must not grow afterwards.
    for (auto& i : items)
        casters.push_back(&i);
    Batches b;
    detail::batchCasters(casters, anyMesh, b);
    ASSERT_EQ(b.runs.size(), 2u);
    EXPECT_EQ(b.runs[0].first->mesh, &a);
    EXPECT_EQ(b.runs[0].count, 2);
    // Both items of mesh a come first, as instances 0 and 1, although c stood between them in the
    // input, so c starts at 2.
    EXPECT_EQ(b.runs[1].firstInstance, 2u);
    EXPECT_EQ(b.instances[detail::kInstanceFloats + 12], 3.0f) << "the second cube's own matrix";
    EXPECT_EQ(b.instances[16], 1.0f);
}

// A camera at the origin looking along +z (the game's cameras look along +z).
glm::mat4 invViewProj(vec3 eye) {
    glm::mat4 view = glm::lookAt(eye, eye + vec3(0, 0, 1), vec3(0, 1, 0));
    glm::mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 1000.0f);
    return glm::inverse(proj * view);
}

// Gives a place on the shadow map, from 0 to 1 in x, y and depth; the tests take anything outside
// that range as off the map.
vec3 onMap(const detail::ShadowBox& box, vec3 world) {
    vec4 p = box.shadowMatrix * vec4(world, 1.0f);
    return vec3(p) / p.w;
}

TEST(ShadowBoxTest, TheBoxCoversTheViewUpToTheShadowReachAndNoFurther) {
    vec3 sun = glm::normalize(vec3(0.3f, -1.0f, 0.4f));
    // The reach is 60, and the farthest of the points below, (-15, 0, 50), is about 52 from the
    // eye, so all four have to be covered, while z = 400 lies far beyond.
    auto box = detail::fitShadowBox(invViewProj(vec3(0, 2, 0)), vec3(0, 2, 0), 60.0f, sun, 2048);
    auto inside = [](vec3 t) { return t.x >= 0 && t.x <= 1 && t.y >= 0 && t.y <= 1 && t.z >= 0 && t.z <= 1; };
    for (vec3 p : {vec3(0, 0, 5), vec3(10, 0, 30), vec3(-15, 0, 50), vec3(0, 20, 40)})
        EXPECT_TRUE(inside(onMap(box, p))) << p.x << " " << p.y << " " << p.z;
    EXPECT_FALSE(inside(onMap(box, vec3(0, 0, 400)))) << "past the shadows' reach";

    // A tower behind the camera still throws its shadow into the view; one off to the side does not.
    Bounds behind{vec3(-2, 0, -30), vec3(2, 60, -26)}, aside{vec3(300, 0, 0), vec3(304, 10, 4)};
    EXPECT_TRUE(box.mayCast(behind));
    EXPECT_FALSE(box.mayCast(aside));
}

TEST(ShadowBoxTest, MovingTheCameraMovesTheMapByWholeTexels) {
    vec3 sun = glm::normalize(vec3(0.3f, -1.0f, 0.4f));
    const int size = 1024;
    vec3 probe(3, 0, 20);
    auto a = detail::fitShadowBox(invViewProj(vec3(0, 2, 0)), vec3(0, 2, 0), 60.0f, sun, size);
    for (float dx : {0.013f, 0.4f, 1.7f}) {
        vec3 eye(dx, 2, dx * 0.5f);
        auto b = detail::fitShadowBox(invViewProj(eye), eye, 60.0f, sun, size);
        // Were the radius to change with the camera, the scale of the map would change too, and no
        // shift could keep every point on whole texels.
        ASSERT_EQ(a.radius, b.radius);
        // Multiplied by the size of the map, a shift between 0 and 1 becomes a number of texels: 3
        // / 1024 of the map is 3.
        vec3 shift = (onMap(b, probe) - onMap(a, probe)) * float(size);
        // A world point moves on the map by whole texels or not at all: shadow edges do not crawl.
        EXPECT_NEAR(shift.x, std::round(shift.x), 1e-2f) << dx;
        EXPECT_NEAR(shift.y, std::round(shift.y), 1e-2f) << dx;
    }
}

TEST(ShadowBoxTest, AZeroSunDirectionGivesAUsableBox) {
    // A reach of 0, a zero sun direction and a map of size 0 together: normalizing the direction
    // or dividing by the others would put NaN or infinity into the matrix, and from there into
    // whatever is multiplied by it.
    auto box = detail::fitShadowBox(invViewProj(vec3(0)), vec3(0), 0.0f, vec3(0.0f), 0);
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r)
            EXPECT_TRUE(std::isfinite(box.shadowMatrix[c][r]));
    }
}

TEST(RenderQualityTest, TheRendererAndTheSettingsChooseTheQuality) {
    struct Case {
        const char* renderer;
        std::optional<std::string_view> msaa, shadows;
        int samples, shadowMap;
        bool software, problem;
    };
    // An empty setting leaves the choice to the renderer's name. A given one wins even on a
    // software renderer, a count of 16 is cut to 8, and LOW works in capitals. A value that cannot
    // be used is reported and falls back to the renderer's own choice: -2 with llvmpipe gives 0
    // samples and a problem.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", {}, {}, 0, 1024, true, false},
        {"softpipe", {}, {}, 0, 1024, true, false},
        {"Google SwiftShader", {}, {}, 0, 1024, true, false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", {}, {}, 4, 2048, false, false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", {}, {}, 4, 2048, false, false},
        {"Adreno (TM) 650", {}, {}, 4, 2048, false, false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "4", "high", 4, 2048, true, false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "0", "off", 0, 0, false, false},
        {"AMD Radeon", "16", "LOW", 8, 1024, false, false},
        {"AMD Radeon", "lots", "sometimes", 4, 2048, false, true},
        {"llvmpipe", "-2", {}, 0, 1024, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.renderer, " msaa ", c.msaa.value_or("-"), " shadows ", c.shadows.value_or("-")));
        std::string problems;
        RenderQuality q = chooseRenderQuality(c.renderer, c.msaa, c.shadows, &problems);
        EXPECT_EQ(q.samples, c.samples);
        EXPECT_EQ(q.shadowMapSize, c.shadowMap);
        EXPECT_EQ(q.softwareRenderer, c.software);
        EXPECT_EQ(!problems.empty(), c.problem) << problems;
    }
    EXPECT_EQ(chooseRenderQuality("llvmpipe", {}, {}).describe(),
              "no multisampling, shadow map 1024 (software renderer)");
}

class FrameDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The runtime is shared by the tests, so objects left by one would turn up in the next
        // one's frame; it is emptied before and after.
        Runtime::get().reset();
        Platform::setScreenSize(1280, 720);
    }
    void TearDown() override { Runtime::get().reset(); }
    static Camera& camera(const char* name, vec3 at, vec3 euler, float depth) {
        GameObject& o = Runtime::get().createObject(name);
        o.transform().setPosition(at);
        o.transform().setEulerAngles(euler);
        Camera& c = o.addComponent<Camera>();
        c.depth = depth;
        return c;
    }
};

TEST(FrameViewportTest, RectanglesBecomeWholePixelsInsideTheDrawable) {
    struct Case {
        vec4 rect;
        glm::ivec4 pixels;
    };
    // In the second row 0.75 * 1280 = 960 and 0.7 * 720 = 504, with a size of 320 by 216. In the
    // third 0.5 + 0.9 passes the edge, so the width is cut from 1152 to 640.
    const Case cases[] = {
        {{0, 0, 1, 1}, {0, 0, 1280, 720}},
        {{0.75f, 0.7f, 0.25f, 0.3f}, {960, 504, 320, 216}},
        {{0.5f, 0.5f, 0.9f, 0.9f}, {640, 360, 640, 360}},  // cut at the edge
        {{0.2f, 0.2f, 0.0f, 0.0f}, {256, 144, 1, 1}},      // never empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::pixelViewport(c.rect, 1280, 720), c.pixels) << c.rect.x << " " << c.rect.z;
}

TEST_F(FrameDescriptionTest, ASecondCameraGetsItsCornerItsAspectAndItsOwnDrawList) {
    Camera& main = camera("Main", {0, 1, -6}, {0, 0, 0}, 0);
    main.gameObject().setTag("MainCamera");
    // Turned down by 90 degrees right above the box, so the box lies in the middle of its view and
    // only the layer mask can keep it out of the list.
    Camera& map = camera("Map", {0, 30, 5}, {90, 0, 0}, 1);
    map.rect = {0.75f, 0.7f, 0.25f, 0.3f};
    map.cullingMask = 1 << 3;  // sees only layer 3
    GameObject& box = Runtime::get().createObject("Box");
    box.transform().setPosition({0, 1, 5});
    box.addComponent<MeshFilter>().setMesh(Mesh::primitive("Cube"));
    box.addComponent<MeshRenderer>();
    Runtime::get().frame(1.0f / 60.0f);

    detail::FrameDescription frame;
    detail::describeFrame(1280, 720, frame);
    ASSERT_EQ(frame.cameras.size(), 2u);
    EXPECT_EQ(frame.cameras[0].camera, &main);
    EXPECT_EQ(frame.cameras[1].camera, &map) << "drawn after the main view, by depth";
    EXPECT_EQ(frame.cameras[1].viewport, glm::ivec4(960, 504, 320, 216));
    EXPECT_TRUE(frame.cameras[0].drawsShadows);
    EXPECT_FALSE(frame.cameras[1].drawsShadows);
    EXPECT_EQ(frame.cameras[0].list.opaque.size(), 1u);
    EXPECT_TRUE(frame.cameras[1].list.opaque.empty()) << "the box is on layer 0";
    // The projection fits the corner's own shape, as the camera's picking does.
    EXPECT_NEAR(frame.cameras[1].projection[1][1] / frame.cameras[1].projection[0][0], 320.0f / 216.0f, 1e-4f);
    EXPECT_NEAR(map.aspect(), 320.0f / 216.0f, 1e-4f);
    // The corner starts at (960, 504) and is 320 by 216, so its middle is (960 + 160, 504 + 108) =
    // (1120, 612): screen points are pixels of the whole window, not counted from the corner.
    vec2 center = vec2(map.worldToScreenPoint({0, 1, 5}));
    EXPECT_NEAR(center.x, 1120.0f, 0.5f);
    EXPECT_NEAR(center.y, 612.0f, 0.5f);
    Ray down = map.screenPointToRay(center);
    EXPECT_NEAR(down.direction.y, -1.0f, 1e-4f) << "picking in the corner looks straight down";
}

}  // namespace
}  // namespace tobbin
