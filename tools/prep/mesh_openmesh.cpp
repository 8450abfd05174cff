#include "tools/prep/mesh_openmesh.h"

#include <OpenMesh/Core/IO/IOManager.hh>
#include <OpenMesh/Core/IO/importer/ImporterT.hh>
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Core/System/omstream.hh>

#include <exception>
#include <new>
#include <string>

namespace {

typedef OpenMesh::PolyMesh_ArrayKernelT<> Poly;

// Takes the reader's vertices into a mesh and its faces, untouched, into a list of its
// own: OpenMesh's importer would refuse faces with a bad corner silently and give
// non-manifold faces new vertices, where this tool wants to see and count them. Face,
// edge and halfedge attributes are not needed and go nowhere; a vertex attribute for a
// vertex the file does not have (a reader passes on a face's numbers unchecked) is
// dropped instead of being written past the end.
class CFaceImporter : public OpenMesh::IO::ImporterT<Poly> {
public:
    typedef OpenMesh::IO::ImporterT<Poly> Base;
    typedef OpenMesh::VertexHandle VH;
    typedef OpenMesh::HalfedgeHandle HH;
    typedef OpenMesh::FaceHandle FH;
    typedef OpenMesh::Attributes::StatusInfo Status;

    explicit CFaceImporter(Poly& m) : Base(m), m_mesh(m) {}

    std::vector<uint32_t> m_corners;  // per face: the number of corners the reader gave
    std::vector<int> m_faceStart;     // per face: its first corner in `m_vertexOf`
    std::vector<int> m_vertexOf;

    FH add_face(const VHandles& v) override {
        m_corners.push_back(uint32_t(v.size()));
        m_faceStart.push_back(int(m_vertexOf.size()));
        for (auto h : v) m_vertexOf.push_back(h.idx());
        return FH(int(m_corners.size()) - 1);
    }
    FH add_face(HH) override { return FH(); }
    HH add_edge(VH, VH) override { return HH(); }
    void reserve(unsigned int, unsigned int, unsigned int) override {}  // never by a header's word
    size_t n_faces() const override { return m_corners.size(); }
    size_t n_edges() const override { return 0; }

    void set_point(VH v, const OpenMesh::Vec3f& p) override {
        if (has(v)) Base::set_point(v, p);
    }
    void set_normal(VH v, const OpenMesh::Vec3f& n) override {
        if (has(v)) Base::set_normal(v, n);
    }
    void set_normal(VH v, const OpenMesh::Vec3d& n) override {
        if (has(v)) Base::set_normal(v, n);
    }
    void set_color(VH, const OpenMesh::Vec4uc&) override {}
    void set_color(VH, const OpenMesh::Vec3uc&) override {}
    void set_color(VH, const OpenMesh::Vec4f&) override {}
    void set_color(VH, const OpenMesh::Vec3f&) override {}
    void set_texcoord(VH, const OpenMesh::Vec2f&) override {}
    void set_texcoord(VH, const OpenMesh::Vec3f&) override {}
    void set_status(VH, const Status&) override {}
    void set_halfedge(VH, HH) override {}

    void set_next(HH, HH) override {}
    void set_face(HH, FH) override {}
    void set_texcoord(HH, const OpenMesh::Vec2f&) override {}
    void set_texcoord(HH, const OpenMesh::Vec3f&) override {}
    void set_status(HH, const Status&) override {}
    void set_color(OpenMesh::EdgeHandle, const OpenMesh::Vec4uc&) override {}
    void set_color(OpenMesh::EdgeHandle, const OpenMesh::Vec3uc&) override {}
    void set_color(OpenMesh::EdgeHandle, const OpenMesh::Vec4f&) override {}
    void set_color(OpenMesh::EdgeHandle, const OpenMesh::Vec3f&) override {}
    void set_status(OpenMesh::EdgeHandle, const Status&) override {}

    void set_normal(FH, const OpenMesh::Vec3f&) override {}
    void set_normal(FH, const OpenMesh::Vec3d&) override {}
    void set_color(FH, const OpenMesh::Vec3uc&) override {}
    void set_color(FH, const OpenMesh::Vec4uc&) override {}
    void set_color(FH, const OpenMesh::Vec3f&) override {}
    void set_color(FH, const OpenMesh::Vec4f&) override {}
    void set_status(FH, const Status&) override {}
    void add_face_texcoords(FH, VH, const std::vector<OpenMesh::Vec2f>&) override {}
    void add_face_texcoords(FH, VH, const std::vector<OpenMesh::Vec3f>&) override {}
    void set_face_texindex(FH, int) override {}
    void request_face_texcoords2D() override {}
    void add_texture_information(int, std::string) override {}

private:
    bool has(VH v) const { return v.idx() >= 0 && size_t(v.idx()) < m_mesh.n_vertices(); }
    Poly& m_mesh;
};

int ReadWithOpenMesh(const char* path, CFaceImporter& imp, OpenMesh::IO::Options& opt, bool& outOfMemory,
                     PrepError& err) {
    static bool quiet = false;
    if (!quiet) {
        // the readers' own chatter ("ImporterT: ...") would only repeat what is reported
        omerr().disable();
        omlog().disable();
        omout().disable();
        quiet = true;
    }
    try {
        if (!OpenMesh::IO::IOManager().read(path, imp, opt))
            PREP_FAIL(err, "the reader refused the file (not a valid file of its kind)");
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
        PREP_FAIL(err, "memory ran out while reading (the file's counts are larger than it is)");
    } catch (const std::exception& e) {
        PREP_FAIL(err, "the reader failed: %s", e.what());
    } catch (...) {
        PREP_FAIL(err, "the reader failed");
    }
    return 0;
}

// Reads in this process: the reader's result, the vertices and the faces into `raw`.
int ReadHere(const char* path, PrepRawMesh& raw, PrepError& err) {
    Poly in;
    in.request_vertex_normals();
    CFaceImporter imp(in);
    OpenMesh::IO::Options opt = OpenMesh::IO::Options::VertexNormal;
    const int result = ReadWithOpenMesh(path, imp, opt, raw.outOfMemory, err);
    raw.normals = opt.check(OpenMesh::IO::Options::VertexNormal);
    raw.pos.reserve(3 * in.n_vertices());
    for (auto v : in.vertices())
        for (int i = 0; i < 3; ++i) raw.pos.push_back(in.point(v)[i]);
    if (raw.normals)
        for (auto v : in.vertices())
            for (int i = 0; i < 3; ++i) raw.nrm.push_back(in.normal(v)[i]);
    raw.corners = imp.m_corners;
    raw.vertexOf = imp.m_vertexOf;
    return result;
}

}  // namespace

int PrepReadRaw(const char* path, PrepRawMesh& raw, PrepError& err) {
    return PrepReadInChild(path, ReadHere, raw, err);
}
