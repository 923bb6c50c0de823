// A copper layer whose gaps and widths are known from its coordinates, for
// the KLayout tests.
#pragma once

namespace qm::peers {

// Tracks of nets A, B, C 0.2 mm wide along X at y = 0, 0.35 and 0.8 (gaps
// 0.15 and 0.25); a second track of A 0.1 mm below the first (same net);
// a round pad of E diagonally off C's end; tracks of F (0.1 mm) and G
// (0.15 mm); a GND plane whose contour reaches a 2 x 2 mm hole through a
// cut-in, with a 1 x 1 mm pad of H in the hole's middle (0.5 mm all round).
inline constexpr const char* kCopperFixture = R"(%FSLAX46Y46*%
%MOMM*%
%TF.FileFunction,Copper,L1,Top*%
%TA.AperFunction,Conductor*%
%ADD10C,0.200000*%
%ADD11C,0.100000*%
%ADD12C,0.150000*%
%TA.AperFunction,SMDPad,CuDef*%
%ADD13R,1.000000X1.000000*%
%ADD14C,1.000000*%
%TD*%
G01*
%TO.N,A*%
D10*
X0Y0D02*
X10000000Y0D01*
X0Y-300000D02*
X10000000Y-300000D01*
%TO.N,B*%
X0Y350000D02*
X10000000Y350000D01*
%TO.N,C*%
X0Y800000D02*
X10000000Y800000D01*
%TO.N,E*%
D14*
X11000000Y1500000D03*
%TO.N,F*%
D11*
X0Y3000000D02*
X10000000Y3000000D01*
%TO.N,G*%
D12*
X0Y4000000D02*
X10000000Y4000000D01*
%TO.N,GND*%
G36*
X20000000Y0D02*
X30000000Y0D01*
X30000000Y10000000D01*
X20000000Y10000000D01*
X20000000Y5000000D01*
X24000000Y5000000D01*
X24000000Y6000000D01*
X26000000Y6000000D01*
X26000000Y4000000D01*
X24000000Y4000000D01*
X24000000Y5000000D01*
X20000000Y5000000D01*
X20000000Y0D01*
G37*
%TO.N,H*%
D13*
X25000000Y5000000D03*
%TD*%
M02*
)";

// Its gaps between nets (mm): A-B 0.15, B-C 0.25, A-C 0.6 (B between them),
// C-E sqrt(1.49) - 0.6, GND-H 0.5; its narrow track: F 0.1 (G is 0.15).

}  // namespace qm::peers
