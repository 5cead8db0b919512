[Transient Analysis]
{
   Npanes: 2
   Active Pane: 1
   {
      traces: 2 {524290,0,"V(out)"} {65539,1,"V(a) * I(R1)"}
      Parametric: "V(in)"
      X: ('µ',1,0,0.001,0.333333333333333)
      Y[0]: ('_',0,-1,0.2,1)
      Y[1]: (' ',0,0,0.1,0.1234567)
      Volts: ('m',0,0,1,-0.5,0.1,1.5)
      Amps: ('K',1,1,2,1000,100,2000)
      Units: "V/Hz½" (' ',0,0,1,0,0.1,1)
      Log: 1 0 1
      LargePixels: 1
      GridStyle: 1
      PltMag: 1
      PltPhi: 1 1
      PltDel: 1
      NeyeDiagPeriods: 3
      EyeDiagram: 1
      DontViewEyeDiag: 1
      EyeDiagPeriod: 1e-09
      EyeDiagDelay: 2e-10
      Line: "V" 1 0 (0,1) (2,3)
      Arrow: "A" 2 1 (0.001,1e-06) (2,-3)
      Circle: "V" 3 2 (0,1) (2,3)
      Rectangle: "" 13 4 (0,1) (2,3)
      Text: "V" 4 (0.5,0.25) ;a; "b": c
   },
   {
      traces: 0
      X: ('_',0,0,0,0)
      Y[0]: ('_',0,0,0,0)
      Y[1]: ('_',0,0,0,0)
      Log: 0 2 0
      PltReal: 1
      PltImag: 1
      Representation: 2
   }
}
