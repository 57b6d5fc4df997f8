/*
 * Checks how texture handles share, size and release what an uploader stores. The fixture tests
 * install a fake uploader, upload generated gradients through it and read its counters, so they
 * need no graphics context. The last test goes through the same calls with a real OpenGL context
 * in a hidden window and reads the stored pixels back. Which uploader is installed is state shared
 * by the whole process, which is why the fixture resets it after each test.
 */
#include "basis/texture.h"

#include <GL/gl.h>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/images.h"

namespace tex = razad_basis::texture;

namespace {

// A fake uploader installed for one test, the default one put back afterwards.
struct FakeTextures : ::testing::Test {
    // 64 is the largest side this uploader accepts, low enough for small gradients to reach the
    // scaling path.
    std::shared_ptr<tex::FakeUploader> fake = std::make_shared<tex::FakeUploader>(64);
    void SetUp() override { tex::install(fake); }
    void TearDown() override { tex::install(nullptr); }
};

}  // namespace

TEST_F(FakeTextures, CopiesShareOneTextureFreedByTheLast) {
    tex::Texture a = tex::upload(razad_test::gradient(20, 10));
    ASSERT_TRUE(a);
    EXPECT_NE(a.id(), nullptr);
    EXPECT_EQ(a.size().x, 20.0f);
    EXPECT_EQ(a.height(), 10u);
    {
        tex::Texture b = a;
        EXPECT_EQ(b.id(), a.id());
        EXPECT_EQ(a.use_count(), 2);
        // Overwriting the first handle must not free anything: b still holds the texture, so it
        // stays live until the block ends.
        a = tex::Texture();
        EXPECT_EQ(fake->releases, 0);
        EXPECT_EQ(fake->live(), 1);
    }
    EXPECT_EQ(fake->releases, 1);
    EXPECT_EQ(fake->live(), 0);
}

TEST_F(FakeTextures, LargePicturesAreScaledToTheLimitKeepingTheirSize) {
    tex::Texture t = tex::upload(razad_test::gradient(200, 100));
    // The longer side sets the scale: 64 / 200 = 0.32, so the 100 rows become 32. The handle still
    // reports 200 × 100, the size that callers lay out with.
    EXPECT_EQ(fake->last_size, (razad_basis::image::Size{64, 32}));
    EXPECT_EQ(t.width(), 200u);
    EXPECT_EQ(t.height(), 100u);
    tex::Texture small = tex::upload(razad_test::gradient(64, 3));
    // A side of exactly 64 is within the limit, so nothing is scaled and the 3 rows stay.
    EXPECT_EQ(fake->last_size, (razad_basis::image::Size{64, 3}));
    EXPECT_NE(small.id(), t.id());
}

TEST_F(FakeTextures, EmptyPicturesGiveEmptyHandles) {
    razad_basis::image::RgbaImage broken = razad_test::gradient(4, 4);
    // A 4 × 4 RGBA picture needs 64 bytes. With only 8 left the buffer contradicts the size, and
    // the upload count of 0 below shows that such a picture is refused before it reaches the
    // uploader.
    broken.pixels.resize(8);
    for (const auto& picture : {razad_basis::image::RgbaImage{}, broken}) {
        tex::Texture t = tex::upload(picture);
        EXPECT_FALSE(t);
        EXPECT_EQ(t.id(), nullptr);
        EXPECT_EQ(t.width(), 0u);
    }
    EXPECT_EQ(fake->uploads, 0);
}

TEST_F(FakeTextures, TexturesKeepTheUploaderThatMadeThem) {
    tex::Texture old = tex::upload(razad_test::gradient(2, 2));
    auto other = std::make_shared<tex::FakeUploader>();
    tex::install(other);
    tex::Texture fresh = tex::upload(razad_test::gradient(2, 2));
    // At this point the other uploader is installed, yet this release has to reach the one that
    // made the texture. Going through the installed one would count 0 and 2 instead of 1 and 1.
    old = {};
    fresh = {};
    EXPECT_EQ(fake->releases, 1);
    EXPECT_EQ(other->releases, 1);
}

TEST(Textures, WithoutAnInstalledUploaderAFakeServes) {
    tex::install(nullptr);
    tex::Texture t = tex::upload(razad_test::gradient(3, 3));
    EXPECT_TRUE(t);
    EXPECT_NE(t.id(), nullptr);
}

// With a display (under Xvfb): the OpenGL uploader stores the pixels as given, and a picture
// larger than the context allows is stored at the largest size with its logical size kept.
TEST(GlTextures, UploadKeepsThePixelsAndTheLogicalSize) {
    if (!std::getenv("DISPLAY") || !glfwInit()) GTEST_SKIP() << "no display";
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "textures", nullptr, nullptr);
    if (!window) {
        // The skip returns from the test, so GLFW, already initialised here, has to be shut down
        // first.
        glfwTerminate();
        GTEST_SKIP() << "no OpenGL context";
    }
    glfwMakeContextCurrent(window);
    {
        // The handles live in this inner block so that they are gone before the window and its
        // context are destroyed; OpenGL calls need a current context.
        auto gl = std::make_shared<tex::GlUploader>();
        ASSERT_GE(gl->max_size(), 1024u);
        tex::install(gl);
        const auto picture = razad_test::gradient(33, 17);
        tex::Texture t = tex::upload(picture);
        ASSERT_TRUE(t);
        // The id carries the OpenGL texture name in a pointer-sized value, hence the cast back
        // through an integer.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(t.id())));
        std::vector<std::uint8_t> back(picture.pixels.size());
        // Rows are read back without padding, so the bytes can be compared directly with the
        // tightly packed picture.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
        EXPECT_EQ(back, picture.pixels);

        // One pixel over the context's own limit is the smallest width that must be scaled,
        // whatever the driver allows.
        const std::uint32_t side = gl->max_size() + 1;
        tex::Texture wide = tex::upload(razad_test::gradient(side, 2));
        ASSERT_TRUE(wide);
        EXPECT_EQ(wide.width(), side);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(wide.id())));
        GLint stored = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &stored);
        EXPECT_EQ(static_cast<std::uint32_t>(stored), gl->max_size());
        tex::install(nullptr);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
}
