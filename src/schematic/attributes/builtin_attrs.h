// The definitions of the attributes that symbol and schematic files may name.
#pragma once

#include <string_view>

namespace orvane {

// In load order: a later definition replaces an earlier one of the same name or id.
// clang-format off
inline constexpr std::string_view kBuiltinAttrDefinitions[] = {
    "InstName = !0,0", "Type = !1,1", "RefName = 2,2", "Value = $*3,3",
    "PartNum = 4", "PartShape = 5", "CompName = 6", "GateGroup = !7",
    "Prefix = -*8", "CompGroup = 9", "HidePinNumbers = !13", "Ne = $*14,14",
    "Nc = $*15,15", "Nec = $*16,16", "VeriStop = -*19", "VeriModel = $*20",
    "VeriTimes = $*21", "VeriStrnth = $*22", "VeriComp = $*23", "Impedance = !34",
    "Width = $*35,8", "Length = $*36,9", "Multi = $*37,10", "SpiceModel = $*38,38",
    "SpiceLine = $*39,39", "SpiceLine2 = $*40,40", "AreaS = $*41", "AreaD = $*42",
    "PeriS = $*43", "PeriD = $*44", "NRS = $*45", "NRD = $*46",
    "Def_Sub = $*47,47", "Cjs0 = $*48", "SpiceStop = $*49", "QArea = $*49,5",
    "Digital_Timing_Model = $*50,50", "Digital_Extract = $*51,51", "Digital_IO_Model = $*52,52", "Digital_Line = $*53,53",
    "Digital_Primitive = $*54,54", "Digital_MNTYMXDLY = $*55,55", "Digital_IO_LEVEL = $*56,56", "Digital_StdCell = $*57,57",
    "Digital_File = -*58,58", "GND = 60", "VDD = 61", "VCC = 62",
    "VPOS = 63", "VNEG = 64", "AGND = 65", "PCBGlobal6 = 66",
    "PCBGlobal7 = 67", "PCBGlobal8 = 68", "PCBGlobal9 = 69", "VHDL_Stop = 76",
    "VHDL_Cfg = -78", "VHDL_Use/Lib = -79", "VHDL_Model = 80", "VHDL_Generic1 = 81",
    "VHDL_Generic2 = 82", "VHDL_Generic3 = 83", "VHDL_Generic4 = 84", "VHDL_Generic5 = 85",
    "VHDL_Generic6 = 86", "VHDL_Generic7 = 87", "VHDL_Generic8 = 88", "VHDL_Generic9 = 89",
    "VeriParam1 = !91", "VeriParam2 = !92", "VeriParam3 = !93", "VeriParam4 = !94",
    "VeriParam5 = !95", "VeriParam6 = !96", "VeriParam7 = !97", "VeriParam8 = !98",
    "VeriParam9 = !99", "WN = $*101", "LN = $*102", "WP = $*103",
    "LP = $*104", "Cell = $*105,105", "W/L = $*106,106", "PSIZE = $*107,107",
    "NSIZE = $*108,108", "sheets = $*109,109", "sh# = $*110,110", "Em_Scale = $*111,111",
    "Epi = $*112,112", "Sinker = $*113,113", "Multi5 = $*114,114", "Source = $*115",
    "WBL = $*116", "LBL = $*117", "AQ = $*118,118", "AQSUB = $*119,119",
    "ZSIZE = $*120,120", "ESR = $*121,121", "Area = $*122,122", "Value2 = $*123,123",
    "COUPLE = $*124,124", "Voltage = $*125,125", "Area1 = $*126,126", "Area2 = $*127,127",
    "Area3 = $*128,128", "Area4 = $*129,129", "Multi1 = $*130,130", "Multi2 = $*131,131",
    "Multi3 = $*132,132", "Multi4 = $*133,133", "DArea = $*134,134", "DPerim = $*135,135",
    "CArea = $*136,136", "CPerim = $*137,137", "Shrink = $*138,138", "Gate_Resize = $*139,139",
    "GATE_BP = $*140", "GATE_BN = $*141", "BP = $*142,142", "BN = $*143,143",
    "Sim_Level = $*144,144", "Sim_Prefix = -*145", "G_Voltage = -*146,146", "HDIFFS = $*147",
    "HDIFFD = $*148", "GEO = $*149", "SPICELINE3 = $*150,150", "SDWidth = $*151",
    "modPar = $*152", "D_VOLTAGES = -*153,153", "VBDS = -*154", "VCB = -*155",
    "Version = $*156,156", "Comment = $*157,157", "XDef_Sub = $*158,158", "LVS_Area = $*159,159",
    "LVS_Type = $*160", "LVS_LDD = $*161", "User1 = $*162,162", "User2 = $*163,163",
    "User3 = $*164,164", "User4 = $*165,165", "User5 = $*166,166", "Root = -*167,167",
    "Class = -*168,168", "Geometry = $*169,169", "WL_Delimiter = -*170,170", "Nc = $*171",
    "Nb = $*172", "Ne = $*173", "Vceo = $*174", "T1 = -*175,175",
    "T2 = -*176,176", "LVS_Remove = $*177", "LVS_Short = $*178", "LVS_Value_Delta = $*179",
    "LVS_Level = $*180", "SWidth = $*181", "DWidth = $*182", "sl_size = $*183",
    "DsgnName = $*184,184", "Designer = $*185,185", "sc_subcell = $*186", "sc_cell = $*187",
    "Layer = $*188", "Saber_model = $*189", "RTN = $*190,190", "PWR = $*191,191",
    "BW = $*192,192", "SaberTemplate = $*193", "sub_node = $*194", "bulk_node = $*195",
    "SaberPin_sub = $*196", "SaberPin_bulk = $*197", "Mast_Model = $*198", "SaberParameters = $*199",
    "XDef_Tub = $*200,212", "CAPROWS = $*201,201", "CAPCOLS = $*202,202", "NF = $*203,203",
    "SLICES = $*204,204", "CUR = $*205,205", "TEMPRISE = $*206,206", "STRIPS = $*207,207",
    "WEM = $208,208", "LEM = $209,209", "BASES = $210,210", "COLS = $211,211",
    "Description = -10000", "ModelFile = -10001",
};
// clang-format on

}  // namespace orvane
