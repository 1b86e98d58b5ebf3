#pragma once

#include "ZeGenRequest.h"

#include <string>

class DcmDataset;
class DcmItem;
class ZeGenGeometry;

// Builds real DICOM instances from a completed request with DCMTK: patient,
// study, series, equipment, image plane, pixel and the modality's own modules,
// or the functional groups of an enhanced multi-frame object.
class ZeGenWriter
{
public:
    // The request must have been completed (ZeGenOptions::complete). Missing
    // study, series and frame-of-reference UIDs are generated here, once.
    explicit ZeGenWriter(const ZeGenRequest& request);

    // Writes instance `index` of `total` (a slice of a series) to path.
    bool write(const std::string& path, int index, int total, std::string& error) const;

    const ZeGenRequest& request() const { return m_request; }
    static std::string newUid();
    std::string sopClassUid() const;

private:
    void patientStudySeries(DcmDataset* ds) const;
    void imageModules(DcmDataset* ds, const ZeGenGeometry& first, int instance) const;
    void planeModule(DcmItem* item, const ZeGenGeometry& g) const;
    void modalityModule(DcmDataset* ds, const ZeGenGeometry& first, int index, int total) const;
    void multiFrameModule(DcmDataset* ds) const;
    void functionalGroups(DcmDataset* ds, int index, int total) const;
    void pixelModule(DcmDataset* ds, int index, int total) const;
    void paletteTables(DcmDataset* ds) const;
    void voiLutSequence(DcmDataset* ds) const;
    bool applyEdits(DcmDataset* ds, std::string& error) const;
    void defaultWindow(double& center, double& width) const;

    ZeGenRequest m_request;
};
