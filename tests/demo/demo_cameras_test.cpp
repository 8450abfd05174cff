// The cameras of a flight as the frame-by-frame replays read them, on scratch files.
#include "demo/demo_cameras.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Binary mode keeps the CR LF endings of the demo text as given. An existing file of that name is
// overwritten, and the caller unlinks the path.
std::string WriteTemp(const char* name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

TEST(DemoCameras, CamerasCarryValuesOverAndRestartAfterTheIntro) {
    // REST at 3000 restarts the clock, so the five DATA lines stamped 0 after it form one camera
    // at time 0.
    const std::string path = WriteTemp("demo_cameras.txt",
                                       "0000000 INTR intro.tga\r\n"
                                       "0003000 REST\r\n"
                                       "0000000 DATA 0 1.5\r\n0000000 DATA 1 -0.5\r\n0000000 DATA 2 4\r\n"
                                       "0000000 DATA 3 5\r\n0000000 DATA 4 -0.25\r\n"
                                       "0000050 KEYD 38\r\n"
                                       "0000050 DATA 2 3.5\r\n"
                                       "0000100 DATA 9 7\r\n"
                                       "0000100 WMSG 273 40007 0\r\n"
                                       "0000150 DATA 4 -1\r\n");
    std::vector<DemoCamera> cameras;
    DemoCamerasError error;
    ASSERT_EQ(DemoReadCameras(path.c_str(), &cameras, error), 0) << error.get();
    // Times 0, 50 and 150 yield one camera each. Time 100 has no DATA line with an index from 0 to
    // 4, so it adds none.
    ASSERT_EQ(cameras.size(), 3u);  // the DATA 9 line is no camera value
    EXPECT_EQ(cameras[0].timeMs, 0u);
    EXPECT_EQ(cameras[1].timeMs, 50u);
    EXPECT_EQ(cameras[2].timeMs, 150u);
    // A value that a camera's lines leave out keeps its last setting: DATA 2 3.5 at 50 still holds
    // in the row for 150, where just index 4 changes.
    const float expected[3][5] = {
        {1.5f, -0.5f, 4, 5, -0.25f}, {1.5f, -0.5f, 3.5f, 5, -0.25f}, {1.5f, -0.5f, 3.5f, 5, -1}};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(cameras[static_cast<size_t>(k)].values[i], expected[k][i]);
    ::unlink(path.c_str());
}

TEST(DemoCameras, RefusesMissingAndCameralessFiles) {
    std::vector<DemoCamera> cameras;
    DemoCamerasError error;
    EXPECT_EQ(DemoReadCameras("/nonexistent/demo.txt", &cameras, error), 1);
    EXPECT_NE(std::string(error.get()).find("/nonexistent/demo.txt"), std::string::npos);
    // On Linux fopen can open a directory for reading and the failure comes with the first read,
    // so a successful open is not enough.
    EXPECT_EQ(DemoReadCameras(::testing::TempDir().c_str(), &cameras, error), 1);  // a folder
    const std::string path = WriteTemp("demo_cameras_empty.txt", "0000000 KEYD 38\r\n0000050 WMSG 16 0 0\r\n");
    EXPECT_EQ(DemoReadCameras(path.c_str(), &cameras, error), 1);
    EXPECT_NE(std::string(error.get()).find("no camera"), std::string::npos);
    ::unlink(path.c_str());
}

}  // namespace
