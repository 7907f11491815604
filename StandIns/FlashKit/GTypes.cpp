#include "FlashKit/GTypes.h"

#include <cmath>
#include <utility>

const GMatrix2D GMatrix2D::Identity;
const GMatrix3D GMatrix3D::Identity;

void GMatrix2D::SetIdentity() {
    M_[0][0] = 1;
    M_[0][1] = 0;
    M_[0][2] = 0;
    M_[1][0] = 0;
    M_[1][1] = 1;
    M_[1][2] = 0;
}

GMatrix2D& GMatrix2D::Append(const GMatrix2D& m) {
    GMatrix2D t = *this;
    M_[0][0] = m.M_[0][0] * t.M_[0][0] + m.M_[0][1] * t.M_[1][0];
    M_[0][1] = m.M_[0][0] * t.M_[0][1] + m.M_[0][1] * t.M_[1][1];
    M_[0][2] = m.M_[0][0] * t.M_[0][2] + m.M_[0][1] * t.M_[1][2] + m.M_[0][2];
    M_[1][0] = m.M_[1][0] * t.M_[0][0] + m.M_[1][1] * t.M_[1][0];
    M_[1][1] = m.M_[1][0] * t.M_[0][1] + m.M_[1][1] * t.M_[1][1];
    M_[1][2] = m.M_[1][0] * t.M_[0][2] + m.M_[1][1] * t.M_[1][2] + m.M_[1][2];
    return *this;
}

GMatrix2D& GMatrix2D::Prepend(const GMatrix2D& m) {
    GMatrix2D t = m;
    t.Append(*this);
    *this = t;
    return *this;
}

GPointF GMatrix2D::Transform(const GPointF& p) const {
    return GPointF(M_[0][0] * p.x + M_[0][1] * p.y + M_[0][2], M_[1][0] * p.x + M_[1][1] * p.y + M_[1][2]);
}

GRectF GMatrix2D::EncloseTransform(const GRectF& r) const {
    GPointF c[4] = {Transform(GPointF(r.Left, r.Top)), Transform(GPointF(r.Right, r.Top)),
                    Transform(GPointF(r.Right, r.Bottom)), Transform(GPointF(r.Left, r.Bottom))};
    GRectF out(c[0].x, c[0].y, c[0].x, c[0].y);
    for (int i = 1; i < 4; ++i) {
        out.Left = std::fmin(out.Left, c[i].x);
        out.Right = std::fmax(out.Right, c[i].x);
        out.Top = std::fmin(out.Top, c[i].y);
        out.Bottom = std::fmax(out.Bottom, c[i].y);
    }
    return out;
}

bool GMatrix2D::SetInverse(const GMatrix2D& m) {
    double det = double(m.M_[0][0]) * m.M_[1][1] - double(m.M_[0][1]) * m.M_[1][0];
    if (det == 0.0 || !std::isfinite(det)) {
        SetIdentity();
        return false;
    }
    double inv = 1.0 / det;
    GMatrix2D r;
    r.M_[0][0] = Float(m.M_[1][1] * inv);
    r.M_[0][1] = Float(-m.M_[0][1] * inv);
    r.M_[1][0] = Float(-m.M_[1][0] * inv);
    r.M_[1][1] = Float(m.M_[0][0] * inv);
    r.M_[0][2] = -(r.M_[0][0] * m.M_[0][2] + r.M_[0][1] * m.M_[1][2]);
    r.M_[1][2] = -(r.M_[1][0] * m.M_[0][2] + r.M_[1][1] * m.M_[1][2]);
    *this = r;
    return true;
}

GMatrix2D& GMatrix2D::AppendScaling(Float sx, Float sy) { return Append(GMatrix2D(sx, 0, 0, 0, sy, 0)); }

GMatrix2D& GMatrix2D::AppendTranslation(Float tx, Float ty) {
    M_[0][2] += tx;
    M_[1][2] += ty;
    return *this;
}

Float GMatrix2D::GetXScale() const { return std::sqrt(M_[0][0] * M_[0][0] + M_[1][0] * M_[1][0]); }
Float GMatrix2D::GetYScale() const { return std::sqrt(M_[0][1] * M_[0][1] + M_[1][1] * M_[1][1]); }
Float GMatrix2D::GetRotation() const { return std::atan2(M_[1][0], M_[0][0]); }

bool GMatrix2D::operator==(const GMatrix2D& o) const {
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            if (M_[r][c] != o.M_[r][c]) return false;
    return true;
}

GMatrix3D::GMatrix3D(const GMatrix2D& m) {
    SetIdentity();
    M_[0][0] = m.M_[0][0];
    M_[0][1] = m.M_[1][0];
    M_[1][0] = m.M_[0][1];
    M_[1][1] = m.M_[1][1];
    M_[3][0] = m.M_[0][2];
    M_[3][1] = m.M_[1][2];
}

void GMatrix3D::SetIdentity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) M_[r][c] = r == c ? 1.0f : 0.0f;
}

void GMatrix3D::SetProduct(const GMatrix3D& a, const GMatrix3D& b) {
    Float r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            Float s = 0;
            for (int k = 0; k < 4; ++k) s += a.M_[i][k] * b.M_[k][j];
            r[i][j] = s;
        }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) M_[i][j] = r[i][j];
}

bool GMatrix3D::MatrixInverse(const GMatrix3D& m) {
    // Gauss-Jordan with partial pivoting, in double.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? m.M_[i][j] : (j - 4 == i ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (a[pivot][c] == 0.0 || !std::isfinite(a[pivot][c])) {
            SetIdentity();
            return false;
        }
        if (pivot != c)
            for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
        double inv = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) M_[i][j] = Float(a[i][j + 4]);
    return true;
}

void GMatrix3D::Transpose() {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) std::swap(M_[i][j], M_[j][i]);
}
