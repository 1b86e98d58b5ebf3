#pragma once

// SOP Class UIDs the image and frame readers treat in a way of their own.

// X-Ray 3D Craniofacial Image Storage: its window and pixel spacing live in
// places of their own.
inline constexpr char kXRay3DCraniofacial[] = "1.2.840.10008.5.1.4.1.1.13.1.2";
