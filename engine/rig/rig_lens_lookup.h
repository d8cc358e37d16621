#pragma once
// The lens a set was taken with, from the camera data in its first picture
// and the lens database: the projection, the radial distortion and the
// vignetting as the database measured them, turned into the circle-relative
// terms of LensModel once the image circle is known.

#include <string>

#include "engine/rig/rig_geometry.h"

// What the camera wrote into the picture; empty texts and a focal length of
// 0 where it wrote nothing.
struct CameraData {
    std::string make;
    std::string model;
    std::string lens;
    double focalLength = 0; // millimetres
    double fNumber = 0;
};

// False when the file holds no camera data that can be read.
bool readCameraData(const std::string& path, CameraData& camera);

// A lens found in the database, in its own terms: distortion on the radius
// normalised to half the shorter side of the frame, vignetting on the radius
// normalised to half its diagonal.
struct LensRecord {
    std::string name;
    LensProjection projection = LensProjection::equidistant;
    double cropFactor = 1;
    bool hasDistortion = false;
    double a = 0, b = 0, c = 0;
    bool hasVignetting = false;
    double k1 = 0, k2 = 0, k3 = 0;
};

// False when the database does not know the lens, or knows it as no
// fisheye projection the stitch has.
bool lookUpLens(const CameraData& camera, LensRecord& record);

// The lens model of a record for a circle of the given radius in a picture
// that shows the camera's whole frame (width x height pixels); the field of
// view is where the record's projection and distortion reach the circle's
// rim at the camera's focal length. False when that cannot be solved.
bool lensFromRecord(const LensRecord& record, const CameraData& camera, double circleRadius, int32_t width,
                    int32_t height, LensModel& lens);
