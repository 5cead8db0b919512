[AC Analysis]
{
   Npanes: 1
   {
      traces: 1 {524290,0,"V(out)"}
      X: ('K',0,10,0,100000)
      Y[0]: (' ',0,0.0001,10,1)
      Y[1]: (' ',0,-180,20,0)
      Log: 1 2 0
      PltMag: 1
      PltPhi: 1 0
   }
}
